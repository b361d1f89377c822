// A worker thread with a connection of its own to the logbook, for the reads that may take long
// on a large logbook (a count over a text filter, a page in an order no index serves, what the
// filter bar offers, an export): the UI thread posts them and goes on, and each job hands its
// result back itself, through a queued call to an object of the UI thread. A connection is used
// by one thread (logbook.h): the reader opens its own, on its thread, at its first job.
//
//     LogbookReader reader(path);
//     reader.post(
//         kCount,
//         [this, filter](verdimet::TLogbook& logbook) {
//             const int64_t n = logbook.count(filter);
//             QMetaObject::invokeMethod(this, [this, n] { showCount(n); }, Qt::QueuedConnection);
//         },
//         [this](const std::string& error) { ... });   // on the reader's thread too
//     reader.cancel(kCount);  // the filter changed: that count is no longer wanted
//
// A cancelled job that runs is interrupted (sqlite3_interrupt) and ends without a word; the
// destructor cancels everything and waits for the thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace verdimet {
class TLogbook;
}

class LogbookReader {
  public:
    using Job = std::function<void(verdimet::TLogbook&)>;
    // Told, on the reader's thread, why a job failed (the logbook could not be opened, or a
    // query raised); not told of a job that was cancelled.
    using Failure = std::function<void(const std::string& error)>;

    explicit LogbookReader(std::string path);
    ~LogbookReader();
    LogbookReader(const LogbookReader&) = delete;
    LogbookReader& operator=(const LogbookReader&) = delete;

    // Runs the job after those posted before it. The tag names what it reads, for cancel.
    void post(int tag, Job job, Failure onFailure);
    // Drops the waiting jobs of the tag and interrupts the running one if it has the tag.
    void cancel(int tag);

  private:
    struct Task {
        int tag;
        Job job;
        Failure onFailure;
    };
    void run();

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    int runningTag_ = -1;                       // the tag of the job that runs, -1 for none
    std::unique_ptr<verdimet::TLogbook> open_;  // the reader's connection (its thread only)
    void* connection_ = nullptr;                // its sqlite3 handle, for an interrupt
    std::thread thread_;
};
