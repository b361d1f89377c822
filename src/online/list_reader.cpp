#include "online/list_reader.h"

#include <QMetaObject>

#include "foundation/log.h"

OnlineListReader::OnlineListReader(verdimet::TSerial* port, QObject* parent)
    : QObject(parent), port_(port) {}

OnlineListReader::~OnlineListReader() {
    stop_.set();
    // The worker's waits end at the stop; a result it posts now is dropped with this object.
    if (worker_.joinable()) worker_.join();
}

void OnlineListReader::start() {
    if (worker_.joinable()) return;
    worker_ = std::thread([this] {
        verdimet::TOnlineLists lists;
        try {
            lists = verdimet::TSerialStream(port_, stop_.handle()).readLists();
        } catch (const std::exception& e) {
            // The lists as far as they came are lost with the error; the window shows none.
            ko::logMessage("OnlineListReader -> %s\n", e.what());
            lists.controls.end = lists.protocols.end = verdimet::TListEnd::stopped;
        }
        QMetaObject::invokeMethod(
            this,
            [this, lists = std::move(lists)] {
                done_ = true;
                emit listsRead(lists);
            },
            Qt::QueuedConnection);
    });
}
