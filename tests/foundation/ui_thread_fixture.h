// The test's own thread plays the UI thread: it starts the UI-thread service and the thread
// registry as the program's start-up does, with the log in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "foundation/log.h"
#include "foundation/sync.h"
#include "foundation/synchronize.h"
#include "foundation/thread.h"
#include "support/test_support.h"

class UiThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ko::logDetach();
        ASSERT_TRUE(ko::logOpen("logfile.log"));
        ko::initSynchronize();
        ko::initThreads();
    }
    void TearDown() override {
        ko::doneThreads();
        ko::doneSynchronize();
        ko::setWakeUpHook(nullptr);
        ko::logDetach();
    }
    // What the log received after the service started.
    std::string logAfterStart() const {
        std::string log = testing_support::readLog();
        const std::string start = "init synchronize\n";
        size_t at = log.find(start);
        return at == std::string::npos ? "<no start>" : log.substr(at + start.size());
    }

    testing_support::TempDir dir;
};

// Stands in for the event loop: counts the wake-ups the service posts.
class WakeUps {
  public:
    WakeUps() {
        ko::setWakeUpHook([this] {
            ++posted_;
            postedEvent_.set();
        });
    }
    ~WakeUps() { ko::setWakeUpHook(nullptr); }
    WakeUps(const WakeUps&) = delete;
    WakeUps& operator=(const WakeUps&) = delete;

    int posted() const { return posted_; }
    // Blocks until some thread has posted a wake-up, without running any request.
    void awaitFirst() { ASSERT_EQ(ko::waitForAny({postedEvent_.handle()}, ko::kInfinite), 0); }

  private:
    std::atomic<int> posted_{0};
    ko::TEvent postedEvent_;
};
