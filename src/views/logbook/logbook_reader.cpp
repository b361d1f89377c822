/*
 * Runs the reader's queue on its own thread. post appends a tagged task under the mutex and wakes
 * the thread. run takes tasks one at a time in posting order, opening the reader's own TLogbook at
 * the first one. cancel drops the queued tasks of a tag and interrupts the running one through the
 * stored sqlite3 handle. The mutex guards the queue, stopping_, runningTag_ and connection_, so an
 * interrupt only reaches a job that is running on an open connection.
 */
#include "views/logbook/logbook_reader.h"

#include <sqlite3.h>

#include "foundation/log.h"
#include "logbook/logbook.h"

LogbookReader::LogbookReader(std::string path)
    : path_(std::move(path)), thread_([this] { run(); }) {}

LogbookReader::~LogbookReader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        tasks_.clear();
        // Without this interrupt, join below would wait until a long query ends by itself.
        if (runningTag_ >= 0 && connection_) sqlite3_interrupt(static_cast<sqlite3*>(connection_));
    }
    wake_.notify_one();
    thread_.join();
}

void LogbookReader::post(int tag, Job job, Failure onFailure) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back({tag, std::move(job), std::move(onFailure)});
    }
    wake_.notify_one();
}

void LogbookReader::cancel(int tag) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(tasks_, [tag](const Task& task) { return task.tag == tag; });
    // Only while the job runs: the thread takes the lock before it starts the next one. An
    // interrupt between two statements of the job is a no-op that the next statement clears.
    if (runningTag_ == tag && connection_) sqlite3_interrupt(static_cast<sqlite3*>(connection_));
}

void LogbookReader::run() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Cleared before the wait, so a cancel that comes while the thread is idle interrupts
            // nothing; it is set again under the same lock that pops the task.
            runningTag_ = -1;
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            runningTag_ = task.tag;
        }
        try {
            if (!open_) {
                // The connection is opened on this thread, the one that uses it; its handle is
                // published under the lock so that cancel and the destructor can interrupt it.
                auto opened = std::make_unique<verdimet::TLogbook>(path_, false);
                std::lock_guard<std::mutex> lock(mutex_);
                connection_ = opened->database().handle();
                open_ = std::move(opened);
            }
            task.job(*open_);
        } catch (const verdimet::TSqlError& e) {
            if ((e.code & 0xFF) == SQLITE_INTERRUPT) continue;  // cancelled: nobody waits for it
            ko::logMessage("LogbookReader -> %s\n", e.what());
            task.onFailure(e.what());
        } catch (const std::exception& e) {
            ko::logMessage("LogbookReader -> %s\n", e.what());
            task.onFailure(e.what());
        }
    }
    // The connection is closed here, on the thread that opened it, after the loop ends.
    std::lock_guard<std::mutex> lock(mutex_);
    connection_ = nullptr;
    open_.reset();
}
