// Adds files to one logbook on a worker thread of its own, in the order they were posted, so
// that whoever posts them (the desktop program after a download, File > Add to Logbook) never
// waits for the walk or the database. Each add is one transaction of a TLogbook the worker
// opens for it; its outcome goes to `done`, called on the worker.
//
//     TLogbookAdder adder(defaultLogbookPath(), [](const TLogbookAdder::TOutcome& o) {...});
//     adder.post(logbookFile(archived), settingsInForce());   // returns at once
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "data/general_settings.h"
#include "logbook/logbook_files.h"

namespace verdimet {

class TLogbookAdder {
  public:
    struct TOutcome {
        std::string file;
        TAddSummary summary;
        std::string error;  // why nothing was added; "" when the add went through
    };
    using TDone = std::function<void(const TOutcome& outcome)>;

    TLogbookAdder(std::string logbookPath, TDone done);
    // Finishes every add posted (each is short and leaves the logbook whole), then joins.
    ~TLogbookAdder();
    TLogbookAdder(const TLogbookAdder&) = delete;
    TLogbookAdder& operator=(const TLogbookAdder&) = delete;

    // Queues the file; the settings are the ones it is walked with, copied now.
    void post(TLogbookFile file, const TGeneralSettings& settings);
    // Adds posted and not yet done.
    int pending() const;
    const std::string& logbookPath() const { return path_; }

  private:
    struct TJob {
        TLogbookFile file;
        TGeneralSettings settings;
    };
    void run();

    const std::string path_;
    const TDone done_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TJob> queue_;  // guarded by mutex_
    bool busy_ = false;       // guarded by mutex_
    bool stopping_ = false;   // guarded by mutex_
    std::thread worker_;      // started by the first post
};

}  // namespace verdimet
