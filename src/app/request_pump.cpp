#include "app/request_pump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "foundation/synchronize.h"

const int RequestPump::kWakeUp = QEvent::registerEventType();

RequestPump::RequestPump(QObject* parent) : QObject(parent) {}

RequestPump::~RequestPump() {
    ko::setWakeUpHook(nullptr);
}

void RequestPump::install() {
    // Called from any thread: postEvent is thread-safe and returns at once.
    ko::setWakeUpHook(
        [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kWakeUp))); });
}

bool RequestPump::event(QEvent* event) {
    if (event->type() != kWakeUp) return QObject::event(event);
    // One request per wake-up; executeRequest posts the next wake-up itself.
    ko::executeRequest();
    return true;
}
