/*
 * Tests synchronize, which hands a procedure from any thread to the UI thread, and waitForHandle,
 * which waits on a handle. Under the UiThreadTest fixture the test thread is the UI thread.
 * WakeUps counts the wake-ups posted to an event loop that never turns by itself. Tests therefore
 * call executeRequest, which runs one queued request per call. Without the service, nothing waits
 * and nothing runs. Other cases cover order, calls on the UI thread itself, the sender, throwing
 * procedures, wait results and stopping the service.
 */
#include "foundation/synchronize.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/ui_thread_fixture.h"

namespace {

using Names = std::vector<std::string>;

// A request that records its name; runs on the UI thread only, so it needs no lock.
ko::TSyncProc record(Names& ran, std::string name) {
    // The name is captured by copy, so it outlives the caller's argument; the list is shared by
    // reference.
    return [&ran, name](ko::TBase*) { ran.push_back(name); };
}

class SynchronizeTest : public UiThreadTest {};

// Outside the fixture no service runs, so even a waiting synchronize drops its procedure and
// returns, and waits give wrNoService.
TEST(NoServiceTest, NothingWaitsAndNothingRuns) {
    ko::TEvent event;
    bool ran = false;
    ko::synchronize(
        nullptr, [&](ko::TBase*) { ran = true; }, true);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ko::waitForHandle(event.handle(), ko::kInfinite), ko::wrNoService);
    EXPECT_EQ(event.wait(), ko::wrNoService);
    EXPECT_FALSE(ko::executeRequest());
    EXPECT_FALSE(ko::isUiThread());
}

TEST_F(SynchronizeTest, RequestsFromAWorkerRunInOrderOnePerWakeUp) {
    WakeUps loop;
    Names ran;
    std::thread worker([&] {
        for (const char* name : {"first", "second", "third"})
            ko::synchronize(nullptr, record(ran, name), false);
    });
    worker.join();
    // The worker's non-waiting calls only queue their procedures and post one wake-up each.
    EXPECT_TRUE(ran.empty());  // nothing runs before the event loop turns
    EXPECT_EQ(loop.posted(), 3);

    for (size_t turn = 1; turn <= 3; ++turn) {
        EXPECT_TRUE(ko::executeRequest());
        EXPECT_EQ(ran.size(), turn);
    }
    EXPECT_EQ(ran, (Names{"first", "second", "third"}));
    // Each request posted a further wake-up; those find the queue empty.
    EXPECT_EQ(loop.posted(), 6);
    // The fourth turn finds the queue empty and posts nothing more, so the count stays 6.
    EXPECT_FALSE(ko::executeRequest());
    EXPECT_EQ(loop.posted(), 6);
}

TEST_F(SynchronizeTest, OnTheUiThreadTheCallRunsBeforeReturningAfterEarlierRequests) {
    WakeUps loop;
    Names ran;
    std::thread worker([&] { ko::synchronize(nullptr, record(ran, "queued earlier"), false); });
    worker.join();
    ko::synchronize(nullptr, record(ran, "mine"), false);
    // On the UI thread, synchronize runs the earlier queued request first and its own next, both
    // before returning.
    EXPECT_EQ(ran, (Names{"queued earlier", "mine"}));
    EXPECT_EQ(loop.posted(), 3);  // the worker's, then one after each request run
}

TEST_F(SynchronizeTest, TheSenderReachesTheProc) {
    ko::TEvent sender;
    ko::TBase* received = nullptr;
    ko::synchronize(
        &sender, [&](ko::TBase* from) { received = from; }, true);
    EXPECT_EQ(received, &sender);
}

TEST_F(SynchronizeTest, AThrowingProcLogsOneLineAndReleasesItsWaiter) {
    Names ran;
    ko::TEvent workerDone;
    std::thread worker([&] {
        ko::synchronize(
            nullptr, [](ko::TBase*) { ko::raiseError("inside -> %s", "failed"); }, true);
        ko::synchronize(
            nullptr, [](ko::TBase*) { throw 7; }, true);
        ko::synchronize(nullptr, record(ran, "after"), true);
        workerDone.set();
    });
    // The UI thread's wait runs the worker's requests; every waiting call was released.
    EXPECT_EQ(workerDone.wait(), ko::wrSignaled);
    worker.join();
    EXPECT_EQ(ran, (Names{"after"}));
    EXPECT_EQ(logAfterStart(),
              "inside -> failed\n"  // raiseError's own line
              "TSyncExecute::executeRequest -> Error in request.Proc\n"
              "TSyncExecute::executeRequest -> inside -> failed\n"  // what the handler caught
              "TSyncExecute::executeRequest -> Error in request.Proc\n");  // (not an error)
}

TEST_F(SynchronizeTest, AnAwaitedHandleWinsOverAQueuedRequest) {
    Names ran;
    std::thread worker([&] { ko::synchronize(nullptr, record(ran, "queued"), false); });
    worker.join();
    ko::TEvent event;
    event.set();
    // A set handle is reported at once, without serving the queue; the queued request waits for a
    // later executeRequest.
    EXPECT_EQ(event.wait(ko::kInfinite), ko::wrSignaled);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(ko::executeRequest());  // the next wake-up runs it
    EXPECT_EQ(ran, (Names{"queued"}));
}

TEST_F(SynchronizeTest, WaitOutcomesOnTheUiThreadAndOnAWorker) {
    struct Case {
        const char* name;
        bool handleSet, extraSet, validHandle;
        uint32_t timeout;
        ko::WaitResult expected;
    };
    const Case cases[] = {
        {"the handle", true, false, true, ko::kInfinite, ko::wrSignaled},
        {"the extra handle", false, true, true, ko::kInfinite, ko::wrStopped},
        {"both: the handle wins", true, true, true, ko::kInfinite, ko::wrSignaled},
        {"neither", false, false, true, 0, ko::wrTimeout},
        {"neither, a short time-out", false, false, true, 5, ko::wrTimeout},
        {"no handle to wait for", false, false, false, ko::kInfinite, ko::wrFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ko::TEvent handle, extra;
        if (c.handleSet) handle.set();
        if (c.extraSet) extra.set();
        ko::THandle awaited = c.validHandle ? handle.handle() : ko::kNoHandle;
        // Each case runs once on the UI thread and once on a worker, and both must agree. The
        // awaited handle comes before the extra one and wins when both are set. An absent awaited
        // handle fails even though the extra one could still be set.
        EXPECT_EQ(ko::waitForHandle(awaited, c.timeout, extra.handle()), c.expected);
        ko::WaitResult onWorker = ko::wrNoService;
        std::thread worker(
            [&] { onWorker = ko::waitForHandle(awaited, c.timeout, extra.handle()); });
        worker.join();
        EXPECT_EQ(onWorker, c.expected);
    }
}

TEST_F(SynchronizeTest, StoppingTheServiceReleasesAWaitingWorkerAndDropsItsRequest) {
    WakeUps loop;
    bool ran = false;
    std::thread worker([&] {
        ko::synchronize(
            nullptr, [&](ko::TBase*) { ran = true; }, true);
    });
    loop.awaitFirst();  // the request is queued and the worker waits for it
    // Ending the service releases the blocked worker without running its procedure, and the
    // dropped request leaves nothing for executeRequest.
    ko::doneSynchronize();
    worker.join();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(ko::executeRequest());
}

TEST_F(SynchronizeTest, TheServiceLastsUntilTheLastDone) {
    // A nested init and done leave the fixture's service running; only the second done ends it.
    // The log shows this one init and both dones.
    ko::initSynchronize();
    ko::doneSynchronize();
    EXPECT_TRUE(ko::isUiThread());
    bool ran = false;
    ko::synchronize(
        nullptr, [&](ko::TBase*) { ran = true; }, false);
    EXPECT_TRUE(ran);
    ko::doneSynchronize();
    EXPECT_FALSE(ko::isUiThread());
    ko::TEvent event;
    EXPECT_EQ(event.wait(0), ko::wrNoService);
    EXPECT_EQ(logAfterStart(), "init synchronize\ndone synchronize\ndone synchronize\n");
}

}  // namespace
