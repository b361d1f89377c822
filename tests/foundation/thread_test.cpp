/*
 * Tests TThread, whose body runs on a thread of its own once resume is called, and which reports
 * onTerminate and onException on the UI thread. waitFor serves the thread's synchronize requests
 * while it waits, so a body can wait for the UI thread even when no event loop turns. Each thread
 * takes a registry index, reused last freed first. doneThreads stops and deletes threads still
 * registered, but a nested initThreads/doneThreads pair leaves them alone.
 */
#include "foundation/thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ui_thread_fixture.h"

namespace {

class ThreadTest : public UiThreadTest {
  protected:
    // Recorded when the fixture is built, on the thread the test runs on.
    const std::thread::id uiThread = std::this_thread::get_id();
};

TEST_F(ThreadTest, ResumeStartsTheBodyOnceOnItsOwnThread) {
    ko::TThread thread;
    std::thread::id ranOn;
    int runs = 0;
    thread.body = [&](ko::TThread& self) {
        ++runs;
        ranOn = std::this_thread::get_id();
        EXPECT_EQ(&self, &thread);
    };
    EXPECT_TRUE(thread.suspended());
    // The first resume returns 1 and starts the body; the second returns 0 and starts nothing, so
    // runs ends at 1.
    EXPECT_EQ(thread.resume(), 1);
    EXPECT_FALSE(thread.suspended());
    EXPECT_EQ(thread.resume(), 0);
    thread.waitFor();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, thread.threadId());
    EXPECT_NE(ranOn, uiThread);
    EXPECT_FALSE(thread.terminated());  // a body that returns is not a stop request
    EXPECT_FALSE(thread.lastError());
}

TEST_F(ThreadTest, AThreadNeverResumedIsDeletedWithoutWaiting) {
    bool ran = false;
    auto thread = std::make_unique<ko::TThread>();
    thread->body = [&](ko::TThread&) { ran = true; };
    thread->waitFor();  // returns at once
    // Deleting a thread that was never resumed does not start its body.
    thread.reset();
    EXPECT_FALSE(ran);
}

TEST_F(ThreadTest, WaitForRunsTheRequestsOfTheThreadItWaitsFor) {
    ko::TThread thread;
    std::vector<std::string> steps;  // touched on the UI thread only
    thread.body = [&](ko::TThread& self) {
        ko::synchronize(
            &self, [&](ko::TBase*) { steps.push_back("request"); }, true);
    };
    thread.onTerminate = [&](ko::TThread&) {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        steps.push_back("terminate");
    };
    thread.resume();
    thread.waitFor();  // no event loop runs: only this wait can serve the requests
    // The request ran before the body returned, and onTerminate ran after it, both served on this
    // thread.
    EXPECT_EQ(steps, (std::vector<std::string>{"request", "terminate"}));
}

TEST_F(ThreadTest, DeletingAThreadThatWaitsForTheUiThreadStopsItWithoutDeadLock) {
    WakeUps loop;
    int polls = 0;
    bool terminated = false;
    auto thread = std::make_unique<ko::TThread>();
    thread->body = [&](ko::TThread& self) {
        while (!self.terminated())
            ko::synchronize(
                &self, [&](ko::TBase*) { ++polls; }, true);
    };
    thread->onTerminate = [&](ko::TThread&) { terminated = true; };
    thread->resume();
    loop.awaitFirst();  // the body sits in its first waiting synchronize
    // Deleting the thread must set terminated and release the body's waiting synchronize.
    // Otherwise the deleter and the body would wait for each other. Then the loop exits and
    // onTerminate runs.
    thread.reset();
    EXPECT_GE(polls, 1);
    EXPECT_TRUE(terminated);
}

TEST_F(ThreadTest, WhatEscapesTheBodyIsKeptAndHandedToTheUiThread) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* expected;
    };
    // Only the library's Exception keeps its text; any other throw becomes "Unknown exception".
    // The error is reported on the UI thread before termination, and lastError still holds it
    // after waitFor.
    const Case cases[] = {
        {"the library's error", [] { throw ko::Exception("TSerialIO::read -> gone"); },
         "TSerialIO::read -> gone"},
        {"a standard exception", [] { throw std::runtime_error("other"); }, "Unknown exception"},
        {"anything else", [] { throw 7; }, "Unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ko::TThread thread;
        std::vector<std::string> reported;  // touched on the UI thread only
        thread.body = [&](ko::TThread&) { c.fail(); };
        thread.onException = [&](const ko::Exception& error) {
            EXPECT_EQ(std::this_thread::get_id(), uiThread);
            reported.push_back(error.what());
        };
        thread.onTerminate = [&](ko::TThread&) { reported.push_back("terminate"); };
        thread.resume();
        thread.waitFor();
        ASSERT_TRUE(thread.lastError());
        EXPECT_STREQ(thread.lastError()->what(), c.expected);
        EXPECT_EQ(reported, (std::vector<std::string>{c.expected, "terminate"}));
    }
}

TEST_F(ThreadTest, FreedIndicesAreReusedLastFreedFirst) {
    auto t0 = std::make_unique<ko::TThread>();
    auto t1 = std::make_unique<ko::TThread>();
    auto t2 = std::make_unique<ko::TThread>();
    EXPECT_EQ(t0->registryIndex(), 0);
    EXPECT_EQ(t1->registryIndex(), 1);
    EXPECT_EQ(t2->registryIndex(), 2);
    t1.reset();
    t2.reset();
    ko::TThread next, afterIt, third;
    // Freeing t1 and then t2 makes 2 the last freed, so it is taken first, then 1; only after that
    // does the registry grow to 3.
    EXPECT_EQ(next.registryIndex(), 2);
    EXPECT_EQ(afterIt.registryIndex(), 1);
    EXPECT_EQ(third.registryIndex(), 3);
}

TEST_F(ThreadTest, DoneThreadsStopsAndDeletesTheThreadsStillAlive) {
    auto alive = std::make_shared<int>();
    std::weak_ptr<int> closures = alive;  // held by the bodies of both threads

    auto* poller = new ko::TThread();  // left to doneThreads, as at shut-down
    ko::TEvent neverSet;
    poller->body = [alive, &neverSet](ko::TThread& self) {
        // Polls every 20 ms for a stop request, since neverSet is never signalled.
        while (!self.terminated())
            neverSet.wait(20);
    };
    poller->resume();
    auto* suspended = new ko::TThread();
    suspended->body = [alive](ko::TThread&) {};
    // Dropping this copy leaves the two bodies holding the last references, so closures expires
    // only when both threads are destroyed.
    alive.reset();

    ko::initThreads();
    ko::doneThreads();  // a nested pair leaves the threads alone
    EXPECT_FALSE(closures.expired());

    // The outer doneThreads stops the polling thread and deletes it, along with the thread that
    // never ran.
    ko::doneThreads();
    EXPECT_TRUE(closures.expired());  // both threads and their closures are gone
    ko::initThreads();                // for the fixture's own doneThreads
    ko::TThread fresh;
    EXPECT_EQ(fresh.registryIndex(), 0);  // and the registry was emptied
}

TEST_F(ThreadTest, AThreadThatFreesItselfLeavesTheRegistry) {
    auto alive = std::make_shared<int>();
    std::weak_ptr<int> watch = alive;
    ko::TEvent terminateRan;
    auto* thread = new ko::TThread();
    thread->freeOnTerminate = true;
    thread->body = [alive](ko::TThread&) {};
    thread->onTerminate = [&](ko::TThread&) { terminateRan.set(); };
    alive.reset();
    thread->resume();
    EXPECT_EQ(terminateRan.wait(), ko::wrSignaled);
    ko::doneThreads();  // waits for a thread that is deleting itself
    // doneThreads returned only after the self-freeing thread was gone, so its body's copy of
    // alive is released.
    EXPECT_TRUE(watch.expired());
    ko::initThreads();
}

}  // namespace
