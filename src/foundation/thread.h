// Worker threads whose work is a closure, and the process-wide registry that ends them all at
// shut-down.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "foundation/base.h"
#include "foundation/log.h"
#include "foundation/sync.h"

namespace ko {

// A thread created suspended. The owner sets the closures, then resume() starts it. The body
// runs on the new thread and polls terminated(); onException and onTerminate run on the UI
// thread (handed over with a waiting synchronize) after the body.
//
// A thread has one owner that deletes it (or it deletes itself, see freeOnTerminate); it is not
// shared through references. Deleting a thread that was started asks it to stop (terminate)
// and waits for it; on the UI thread that wait keeps running UI-thread requests, so a body
// that is waiting for the UI thread still finishes. doneThreads() deletes those still alive.
class TThread : public virtual TBase {
  public:
    using TBody = std::function<void(TThread& thread)>;
    using TExceptionSink = std::function<void(const Exception& error)>;

    TThread();
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    TBody body;
    TBody onTerminate;
    TExceptionSink onException;
    // The thread deletes itself once its body and onTerminate are done. Nobody may delete it
    // or wait for it after resume().
    bool freeOnTerminate = false;

    // Starts the thread the first time; returns the previous suspend count: 1 on the call
    // that started it, 0 afterwards, -1 when the system could not start a thread (logged).
    int resume();
    // Asks the body to stop; the body must poll terminated().
    void terminate() { terminated_ = true; }
    bool terminated() const { return terminated_; }
    // Waits without time-out until the body and onTerminate are done (at once when the thread
    // was never started). Not for use on the thread itself.
    void waitFor();

    bool suspended() const { return suspended_; }
    int32_t registryIndex() const { return index_; }
    // The system's id of the running thread; empty before resume().
    std::thread::id threadId() const { return id_; }
    // What escaped the body: the error itself, or "Unknown exception" for anything else.
    // Read it after waitFor().
    const std::optional<Exception>& lastError() const { return lastError_; }

  private:
    friend class ThreadRegistry;
    void run();

    // Held by resume() while it publishes the new thread; the routine takes it before anything
    // else, so a thread that deletes itself never runs ahead of its own start.
    std::mutex startLock_;
    // The thread as the sender of its UI-thread requests, converted once on the owner's side.
    TBase* const sender_;
    std::thread thread_;
    std::thread::id id_;
    TEvent finished_;
    std::atomic<bool> terminated_{false};
    bool suspended_ = true;
    // Set (under the registry's lock) by whoever has begun to delete the thread: its owner,
    // doneThreads() or the thread itself.
    bool claimed_ = false;
    int32_t index_ = -1;
    std::optional<Exception> lastError_;
};

// Prepares the registry of threads; counts nested calls.
void initThreads();
// Undoes one initThreads(); the last one deletes every thread still alive (each asked to stop
// and waited for) and empties the registry, so indices start at 0 again.
void doneThreads();

}  // namespace ko
