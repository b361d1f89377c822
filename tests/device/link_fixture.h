// What the device tests share: short link timings, the log in a fresh folder, and the test's
// own thread playing the UI thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "device/link_timing.h"
#include "device/replies.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "foundation/sync.h"
#include "foundation/synchronize.h"
#include "foundation/thread.h"
#include "sim/sim_process.h"
#include "support/test_support.h"

namespace testing_support {

// The waits of the line and the reply waits made short, so that a silent port costs a tenth
// of a second instead of seconds; the rules they follow stay the same.
inline verdimet::TLinkTiming fastTiming() {
    verdimet::TLinkTiming t;
    t.interByteMs = 100;
    t.perByteMs = 2;
    t.extraMs = 150;
    t.testMs = 10;
    t.statusTests = 50;
    t.pollPauseMs = 20;
    return t;
}

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ko::logDetach();
        ASSERT_TRUE(ko::logOpen("logfile.log"));
        ko::installSettingsStore(nullptr);
        verdimet::setReplyTimeOut(1);
        ko::initSynchronize();
        ko::initThreads();
        ko::setWakeUpHook([this] { wakeUp_.set(); });
    }
    void TearDown() override {
        ko::doneThreads();
        ko::doneSynchronize();
        ko::setWakeUpHook(nullptr);
        ko::installSettingsStore(nullptr);
        ko::logDetach();
    }

    std::string log() const { return testing_support::readLog(); }

    // Plays the event loop: runs the UI-thread requests as they come until done() holds or
    // the time is up (a stuck channel fails the test instead of hanging it).
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ko::waitForAny({wakeUp_.handle()}, 20);
            wakeUp_.reset();
            while (ko::executeRequest()) {
            }
        }
        return true;
    }

    TempDir dir;

  private:
    ko::TEvent wakeUp_;
};

}  // namespace testing_support
