// Locks, events and the waits of the library.
//
// How waits work. Everything a wait can watch is a file descriptor that poll(2) reports ready
// while the thing it stands for is signalled (a THandle). A TEvent owns an eventfd that is
// readable exactly while the event is set; a serial port is its own descriptor. So one wait
// can watch any mix of events and descriptors with one poll(2) call, without busy waiting:
//
//     // a byte from the port, or the owner's stop event, whichever comes first
//     int which = ko::waitForAny({ko::THandle::readable(portFd), stopEvent.handle()}, 1000);
//     // which: 0 the port, 1 the stop event, ko::kWaitTimeout or ko::kWaitFailed
//
// waitForAny never runs UI-thread requests. Waits that should keep the UI thread serving
// requests go through waitForHandle (synchronize.h), which is built on waitForAny; TEvent::wait
// does that. When several handles are ready, the lowest position wins.
#pragma once

#include <poll.h>

#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "foundation/base.h"

namespace ko {

// The result of every wait of the library.
enum WaitResult {
    wrTimeout = 0,    // the time-out elapsed
    wrSignaled = 1,   // the awaited handle was signalled
    wrFailed = 2,     // the wait itself failed (for instance on an invalid handle)
    wrNoService = 3,  // no UI-thread execution service exists
    wrStopped = 4,    // the service's stop event or the caller's extra handle was signalled
};

// A time-out that never elapses.
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

class TEvent;

// Something a wait can watch: a descriptor and the poll(2) condition that means "signalled".
// A handle from TEvent::handle() also names its event; a wait then asks the event itself,
// under the event's lock, before it believes the descriptor, so an event reset in between is
// not taken for a signal and whatever the setter wrote before set() is visible to the waiter.
struct THandle {
    int fd = -1;
    short events = POLLIN;
    const TEvent* event = nullptr;

    static THandle readable(int fd) { return THandle{fd, POLLIN, nullptr}; }
    static THandle writable(int fd) { return THandle{fd, POLLOUT, nullptr}; }
    // False for the "no handle" value: such an entry of a wait is never ready.
    bool valid() const { return fd >= 0; }
};

inline constexpr THandle kNoHandle{};

// waitForAny results besides a position.
inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

// Blocks until one of the handles is ready or the time-out (milliseconds, kInfinite for none)
// elapses. Returns the lowest position that is ready, kWaitTimeout, or kWaitFailed when
// poll(2) fails, a descriptor is closed under the wait, or no handle is valid and there is no
// time-out. Handles that are not valid are skipped (never ready); for a descriptor that reports
// hang-up or an error the position is returned as ready, so the caller's read or write sees the
// condition itself.
int waitForAny(std::initializer_list<THandle> handles, uint32_t timeout);

// Abstract waitable object: events and asynchronous I/O channels.
class TSynchro : public virtual TBase {
  public:
    // Waits for the object, or for the extra handle (which gives wrStopped).
    virtual WaitResult wait(uint32_t timeout = kInfinite, THandle extra = kNoHandle) = 0;
    ~TSynchro() override = default;
};

// A manual-reset event, created not signalled. It stays signalled from set() to reset(),
// however many waits see it. When the system is out of descriptors the event is invalid:
// set() and reset() then do nothing and every wait on it gives wrFailed at once.
class TEvent : public TSynchro {
  public:
    TEvent();
    ~TEvent() override;
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    // waitForHandle (synchronize.h) on this event: on the UI thread it runs queued UI-thread
    // requests while it waits.
    WaitResult wait(uint32_t timeout = kInfinite, THandle extra = kNoHandle) override;

    void set();
    void reset();
    bool isSet() const;
    bool valid() const { return fd_ >= 0; }
    // The handle to put into waitForAny or waitForHandle beside others.
    THandle handle() const { return THandle{fd_, POLLIN, this}; }

  private:
    mutable std::mutex mutex_;
    bool signaled_ = false;
    int fd_ = -1;
};

// A lock that the thread holding it may take again; each enter needs its own leave.
class TCritical : public virtual TBase {
  public:
    TCritical() = default;
    ~TCritical() override = default;
    TCritical(const TCritical&) = delete;
    TCritical& operator=(const TCritical&) = delete;

    virtual void enter() { mutex_.lock(); }
    // Takes the lock only when no other thread holds it; true when taken.
    virtual bool tryEnter() { return mutex_.try_lock(); }
    virtual void leave() { mutex_.unlock(); }

  private:
    std::recursive_mutex mutex_;
};

}  // namespace ko

namespace verdimet {

// Holds a TCritical for the lifetime of the object.
class TLocker {
  public:
    explicit TLocker(ko::TCritical& critical) : critical_(critical) { critical_.enter(); }
    virtual ~TLocker() { critical_.leave(); }
    TLocker(const TLocker&) = delete;
    TLocker& operator=(const TLocker&) = delete;

  private:
    ko::TCritical& critical_;
};

}  // namespace verdimet
