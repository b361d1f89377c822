// Running procedure calls on the UI thread, and the waits that keep the UI thread serving them.
//
// Worker threads never touch the UI. They hand a call to the UI thread with synchronize() and,
// if they wish, wait until it has run. The UI thread runs queued calls one at a time, in the
// order they were queued:
//   - from its event loop: whoever runs the loop installs a wake-up hook (setWakeUpHook) that
//     makes the UI thread call executeRequest() once, later, for every wake-up posted; the
//     desktop program posts an event to its GUI thread, a command-line tool or a test pumps
//     requests itself;
//   - inside every waitForHandle() made on the UI thread, so a worker that waits for the UI
//     thread while the UI thread waits for that worker never dead-locks.
//
// The UI thread is the thread that called the first initSynchronize(). The service lives from
// the first initSynchronize() to the matching last doneSynchronize(); before and after that,
// synchronize() drops calls and waitForHandle() returns wrNoService at once.
#pragma once

#include <functional>

#include "foundation/base.h"
#include "foundation/sync.h"

namespace ko {

// A procedure handed to the UI thread; it receives the sender given to synchronize().
using TSyncProc = std::function<void(TBase* sender)>;
// Makes the UI thread call executeRequest() once, soon. Called from any thread, with the
// hook's lock held: it must return quickly and must not run the request itself.
using TWakeUpHook = std::function<void()>;

// Writes "init synchronize\n" to the log; creates the service, or counts one more user of it.
void initSynchronize();
// Writes "done synchronize\n" to the log. When the last user goes, the service stops: every
// wait in waitForHandle() returns wrStopped, requests still queued are dropped without running,
// and the service is gone.
void doneSynchronize();

// Installs the wake-up hook (an empty one drops wake-ups). It may be installed or replaced at
// any time; it is not part of the service and outlives it.
void setWakeUpHook(TWakeUpHook hook);

// Queues a call of proc(sender) for the UI thread. On the UI thread the call runs before this
// returns, after every call queued before it. Elsewhere it returns at once, or with wait set,
// when the call has run or the service is stopping. A proc that throws is logged and dropped.
void synchronize(TBase* sender, TSyncProc proc, bool wait);

// Waits for handle, or until the time-out (milliseconds, kInfinite for none) elapses, or the
// extra handle (kNoHandle for none) is signalled. On the UI thread queued requests run while it
// waits, each restarting the full time-out; the handle wins over a queued request when both
// are ready. Results: wrSignaled, wrTimeout, wrStopped (service stopping or extra handle),
// wrFailed (invalid handle or failed wait), wrNoService (no service: returns at once).
WaitResult waitForHandle(THandle handle, uint32_t timeout = kInfinite, THandle extra = kNoHandle);

// Runs the oldest queued request on the calling thread (meant for the UI thread) and posts one
// more wake-up, so that further requests run on later turns of the event loop. False when
// nothing was queued or there is no service.
bool executeRequest();

// True on the UI thread while the service exists.
bool isUiThread();

}  // namespace ko
