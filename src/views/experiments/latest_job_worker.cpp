/*
 * Runs the posted jobs one at a time on a thread of its own, keeping only the newest job that
 * waits; the destructor drops that job and joins the thread.
 */
#include "views/experiments/latest_job_worker.h"

LatestJobWorker::LatestJobWorker() : thread_([this] { run(); }) {}

LatestJobWorker::~LatestJobWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        next_ = nullptr;
    }
    wake_.notify_one();
    thread_.join();
}

void LatestJobWorker::post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        next_ = std::move(job);
    }
    wake_.notify_one();
}

void LatestJobWorker::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // The predicate guards against spurious wakes, and stopping outranks a waiting job, so
            // nothing new starts once destruction has begun.
            wake_.wait(lock, [this] { return stopping_ || next_; });
            if (stopping_) return;
            job = std::move(next_);
            next_ = nullptr;
        }
        job();  // runExperiment and its kind catch their own errors
    }
}
