// Sends the on-line windows' frames from a worker thread of its own, so that whoever posts them
// (the UI thread) never waits for the port, however long the poll or a silent instrument holds
// it. While a frame is on its way, later frames of the same control replace each other: a
// slider dragged through a hundred steps sends its first step and its last, not a hundred.
//
//     TFrameSender sender(&port);
//     sender.post("DSAL", setControlFrame(code, 57));  // returns at once
//     sender.post("", startProtocolFrame(3));         // "": never replaced
//
// The frames go out in the order of their first posting, each under the port lock (as
// TSerialStream::send sends them). Nothing is read back; a frame that could not be sent says
// so in the log.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "device/serial.h"
#include "foundation/sync.h"

namespace verdimet {

class TFrameSender {
  public:
    explicit TFrameSender(TSerial* port);
    // Frames not yet taken are dropped (each logged); a frame that waits for the port gives
    // up at once, one being written ends with its write. Then the worker is joined.
    ~TFrameSender();
    TFrameSender(const TFrameSender&) = delete;
    TFrameSender& operator=(const TFrameSender&) = delete;

    // Queues the frame. A frame of the same key still waiting in the queue is replaced in its
    // place; the empty key never replaces. purgeFirst: as TSerialStream::send.
    void post(const std::string& key, std::string frame, bool purgeFirst = true);
    // Frames posted and not yet sent or given up.
    int pending() const;

  private:
    struct TFrame {
        std::string key;
        std::string bytes;
        bool purgeFirst = true;
    };
    void run();

    TSerial* port_;
    ko::TEvent stop_;  // ends the wait for the port lock of a frame on its way
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TFrame> queue_;  // guarded by mutex_
    bool busy_ = false;         // the worker holds a frame (guarded by mutex_)
    bool stopping_ = false;     // guarded by mutex_
    std::thread worker_;        // started by the first post
};

}  // namespace verdimet
