// Reads the instrument's lists of controls and protocols on a worker thread, so that the window
// stays live while an instrument answers slowly or falls silent in the middle of a list. The
// lists come back on the thread that owns the reader, through its event loop:
//
//     auto* reader = new OnlineListReader(&port, window);
//     connect(reader, &OnlineListReader::listsRead, window, &TFormOnLine::buildControls);
//     reader->start();
//
// Destroying the reader stops the reading at its next wait and waits for the worker, so the
// port is never read after the reader is gone.
#pragma once

#include <QObject>
#include <thread>

#include "device/serial_stream.h"
#include "foundation/sync.h"

class OnlineListReader : public QObject {
    Q_OBJECT
  public:
    OnlineListReader(verdimet::TSerial* port, QObject* parent = nullptr);
    ~OnlineListReader() override;

    // Starts the worker once; listsRead follows, also for a closed port or a silent
    // instrument (then with the items read so far).
    void start();
    bool running() const { return worker_.joinable() && !done_; }

  signals:
    void listsRead(const verdimet::TOnlineLists& lists);

  private:
    verdimet::TSerial* port_;
    ko::TEvent stop_;
    std::thread worker_;
    bool done_ = false;  // listsRead has been delivered (UI thread only)
};
