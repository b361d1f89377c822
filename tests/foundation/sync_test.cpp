/*
 * Tests waitForAny over pipe and event handles, TEvent as an event that stays set until reset, and
 * TCritical as a lock one thread may take twice. A pipe stands in for a serial port, since a
 * written byte or a closed write end makes its read end ready. waitForAny returns the position of
 * the first ready handle, kWaitTimeout when none is ready in time, or kWaitFailed.
 */
#include "foundation/sync.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace {

// A pipe standing in for a serial port: a byte written makes the read end ready.
class Pipe {
  public:
    Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
    // Closes the write end unless closeWriter already did, then the read end.
    ~Pipe() {
        closeWriter();
        ::close(fds_[0]);
    }
    ko::THandle readable() const { return ko::THandle::readable(fds_[0]); }
    void putByte() { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }
    void closeWriter() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        // The mark of −1 keeps the destructor from closing this descriptor a second time.
        fds_[1] = -1;
    }

  private:
    int fds_[2] = {-1, -1};
};

TEST(WaitForAnyTest, ThePortAndTheStopEventInOneWait) {
    struct Case {
        const char* name;
        bool byte, stop, hangUp;
        uint32_t timeout;
        int expected;
    };
    // A time-out of 0 only checks readiness; with kInfinite, each case expected to be ready must
    // return at once, or the test hangs.
    const Case cases[] = {
        {"a byte arrives", true, false, false, ko::kInfinite, 0},
        {"the stop event", false, true, false, ko::kInfinite, 1},
        {"both: the lower position wins", true, true, false, ko::kInfinite, 0},
        {"neither", false, false, false, 0, ko::kWaitTimeout},
        {"neither, a short time-out", false, false, false, 5, ko::kWaitTimeout},
        {"the other end hung up: the port is ready", false, false, true, ko::kInfinite, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe port;
        ko::TEvent stop;
        if (c.byte) port.putByte();
        if (c.stop) stop.set();
        // With the write end closed and nothing written, the read end reports end of file, which
        // counts as ready.
        if (c.hangUp) port.closeWriter();
        EXPECT_EQ(ko::waitForAny({port.readable(), stop.handle()}, c.timeout), c.expected);
    }
}

TEST(WaitForAnyTest, HandlesThatAreNotThereAreSkippedAndNeverReady) {
    ko::TEvent event;
    event.set();
    EXPECT_EQ(ko::waitForAny({ko::kNoHandle, event.handle()}, ko::kInfinite), 1);
    EXPECT_EQ(ko::waitForAny({ko::kNoHandle}, 0), ko::kWaitTimeout);
    // Nothing could end this wait: it fails rather than hang.
    EXPECT_EQ(ko::waitForAny({ko::kNoHandle}, ko::kInfinite), ko::kWaitFailed);
}

TEST(WaitForAnyTest, AClosedDescriptorFailsTheWait) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ::close(fds[1]);
    // Both ends are closed, so fds[0] no longer names an open descriptor.
    EXPECT_EQ(ko::waitForAny({ko::THandle::readable(fds[0])}, ko::kInfinite), ko::kWaitFailed);
}

TEST(EventTest, StaysSignalledUntilReset) {
    ko::TEvent event;
    ASSERT_TRUE(event.valid());
    EXPECT_FALSE(event.isSet());
    EXPECT_EQ(ko::waitForAny({event.handle()}, 0), ko::kWaitTimeout);
    event.set();
    event.set();  // setting twice changes nothing
    for (int wait = 0; wait < 2; ++wait)
        EXPECT_EQ(ko::waitForAny({event.handle()}, 0), 0);
    event.reset();
    EXPECT_FALSE(event.isSet());
    EXPECT_EQ(ko::waitForAny({event.handle()}, 0), ko::kWaitTimeout);
    event.reset();  // and resetting twice neither
    event.set();
    EXPECT_TRUE(event.isSet());
}

// handedOver is written before set, and the waiter must see 42 once the wait returns.
TEST(EventTest, ASetFromAnotherThreadEndsABlockedWaitAndShowsWhatItWrote) {
    ko::TEvent event;
    int handedOver = 0;
    std::thread setter([&] {
        handedOver = 42;
        event.set();
    });
    EXPECT_EQ(ko::waitForAny({event.handle()}, ko::kInfinite), 0);
    EXPECT_EQ(handedOver, 42);
    setter.join();
}

TEST(CriticalTest, ReentrantAndExclusive) {
    ko::TCritical critical;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            verdimet::TLocker outer(critical);
            // Taking the lock twice on one thread must not block; 2000 rounds on each of two
            // threads reaching 4000 shows no increment was lost.
            verdimet::TLocker inner(critical);  // the holder takes it again
            ++counter;
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(counter, 4000);
}

}  // namespace
