/*
 * Runs the adder's queue on one worker thread. post appends a job under the mutex and starts the
 * worker on first use. run waits on the condition variable, takes jobs front first, opens a fresh
 * TLogbook for each job and reports each outcome through done_. busy_ marks a job that has been
 * taken from the queue but is not finished, so pending still counts it.
 */
#include "logbook/logbook_adder.h"

#include <exception>

#include "foundation/log.h"
#include "logbook/logbook.h"

namespace verdimet {

TLogbookAdder::TLogbookAdder(std::string logbookPath, TDone done)
    : path_(std::move(logbookPath)), done_(std::move(done)) {}

// Setting stopping_ ends the worker's wait only once the queue is empty, so jobs still queued are
// run before the join.
TLogbookAdder::~TLogbookAdder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void TLogbookAdder::post(TLogbookFile file, const TGeneralSettings& settings) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({std::move(file), settings});
        // The thread starts on the first post, under the lock, so two posts at once cannot both
        // start it.
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

int TLogbookAdder::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(queue_.size()) + (busy_ ? 1 : 0);
}

void TLogbookAdder::run() {
    for (;;) {
        TJob job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            busy_ = false;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The queue is empty here only when stopping_ is set; any jobs still queued are taken
            // first.
            if (queue_.empty()) return;  // stopping, and every add is done
            job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        TOutcome outcome;
        outcome.file = job.file.path;
        try {
            // An exception from opening the logbook or from the add becomes outcome.error, and the
            // worker goes on with the next job.
            TLogbook logbook(path_);
            outcome.summary = addFile(logbook, job.file, job.settings);
        } catch (const std::exception& e) {
            outcome.error = e.what();
            ko::logMessage("Logbook: %s\n", outcome.error.c_str());
        }
        if (done_) {
            try {
                done_(outcome);
            } catch (...) {
                // Whoever is told must not end the worker: the next adds still run.
            }
        }
    }
}

}  // namespace verdimet
