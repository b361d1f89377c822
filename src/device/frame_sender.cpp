/*
 * A single worker thread, created by the first post, takes frames from the front of a deque
 * guarded by mutex_ and sends each one through a TSerialStream. That stream is built on the stop_
 * event. post merges frames that share a key. The destructor drops what is still queued, sets
 * stop_ and joins the worker. busy_ lets pending count the frame that has left the queue but is
 * still being sent.
 */
#include "device/frame_sender.h"

#include <algorithm>

#include "device/online_frames.h"
#include "device/serial_stream.h"
#include "foundation/log.h"

namespace verdimet {

TFrameSender::TFrameSender(TSerial* port) : port_(port) {}

TFrameSender::~TFrameSender() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // stopping_ is set under the lock, so a post that races the destructor returns without
        // queuing a frame or starting a worker.
        stopping_ = true;
        for (const TFrame& frame : queue_)
            ko::logMessage("%s not sent: the window was closed\n", frameText(frame.bytes).c_str());
        queue_.clear();
    }
    // stop_ ends a wait for the port lock. notify_all wakes an idle worker, which sees stopping_
    // and returns, so the join that follows cannot hang on an empty queue.
    stop_.set();
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void TFrameSender::post(const std::string& key, std::string frame, bool purgeFirst) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (stopping_) return;
        // Only a non-empty key is searched for. A replaced frame keeps its place in the queue, so
        // frames still go out in the order of their first posting.
        auto same = key.empty() ? queue_.end()
                                : std::find_if(queue_.begin(), queue_.end(),
                                               [&](const TFrame& f) { return f.key == key; });
        if (same != queue_.end()) {
            same->bytes = std::move(frame);
            same->purgeFirst = purgeFirst;
        } else {
            queue_.push_back({key, std::move(frame), purgeFirst});
        }
        // The worker is started under the lock, so two posts at once cannot both create one.
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

int TFrameSender::pending() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return int(queue_.size()) + (busy_ ? 1 : 0);
}

void TFrameSender::run() {
    TSerialStream stream(port_, stop_.handle());
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // busy_ is cleared before the wait, so while the worker idles, pending counts only the
        // queue.
        busy_ = false;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const TFrame frame = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The lock is released for the send, so posts go on queuing and replacing frames while one
        // is on its way.
        lock.unlock();
        // Logged when it fails; the window goes on whatever came of it.
        try {
            stream.send(frame.bytes, frame.purgeFirst);
        } catch (const std::exception& e) {
            ko::logMessage("TFrameSender -> %s\n", e.what());
        }
        lock.lock();
    }
}

}  // namespace verdimet
