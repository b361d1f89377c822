// A thread of its own for a window's computations that follow the user's choices: the window
// posts a job and goes on; a job posted while another still waits replaces it (only the newest
// choice matters), and each job hands its result back itself, through a queued call to an
// object of the UI thread. The destructor drops what waits and waits for the job that runs.
//
//     worker.post([this, request] {
//         ExperimentResult result = runExperiment(request);
//         QMetaObject::invokeMethod(this, [this, r = std::move(result)] { show(r); },
//                                   Qt::QueuedConnection);
//     });
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class LatestJobWorker {
  public:
    LatestJobWorker();
    ~LatestJobWorker();
    LatestJobWorker(const LatestJobWorker&) = delete;
    LatestJobWorker& operator=(const LatestJobWorker&) = delete;

    void post(std::function<void()> job);

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> next_;
    bool stopping_ = false;
    std::thread thread_;
};
