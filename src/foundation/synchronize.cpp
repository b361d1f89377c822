#include "foundation/synchronize.h"

#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "foundation/log.h"

namespace ko {
namespace {

// One queued call. The done event is shared by the request and its waiter, so that a waiter
// released by the stop of the service never leaves the request holding a dead event.
struct TSyncRequest {
    TRef<TEvent> done;
    TBase* sender = nullptr;
    TSyncProc proc;
};

std::mutex hookMutex;
TWakeUpHook wakeUpHook;

void postWakeUp() {
    std::lock_guard<std::mutex> lock(hookMutex);
    if (wakeUpHook) wakeUpHook();
}

// The UI-thread execution service: a first-in first-out queue of requests under its own lock,
// an event that is set while the queue holds requests, and an event that is set once the
// service stops.
class TSyncExecute : public virtual TBase {
  public:
    TSyncExecute() : uiThread_(std::this_thread::get_id()) {}

    bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

    void post(TSyncRequest request) {
        verdimet::TLocker lock(queueLock_);
        queue_.push_back(std::move(request));
        requestEvent_.set();
    }

    bool executeOne() {
        std::optional<TSyncRequest> request;
        {
            verdimet::TLocker lock(queueLock_);
            if (!queue_.empty()) {
                request = std::move(queue_.front());
                queue_.pop_front();
            }
            if (queue_.empty()) requestEvent_.reset();
        }
        if (!request) return false;
        try {
            if (request->proc) request->proc(request->sender);
        } catch (const std::exception& e) {
            logMessage("TSyncExecute::executeRequest -> Error in request.Proc\n");
            logMessage("TSyncExecute::executeRequest -> %s\n", e.what());
        } catch (...) {
            logMessage("TSyncExecute::executeRequest -> Error in request.Proc\n");
        }
        if (request->done) request->done->set();
        postWakeUp();
        return true;
    }

    WaitResult wait(THandle handle, uint32_t timeout, THandle extra) {
        if (!handle.valid()) return wrFailed;
        if (!onUiThread()) {
            switch (waitForAny({handle, stopEvent_.handle(), extra}, timeout)) {
                case 0:
                    return wrSignaled;
                case 1:
                case 2:
                    return wrStopped;
                case kWaitTimeout:
                    return wrTimeout;
                default:
                    return wrFailed;
            }
        }
        for (;;) {
            switch (
                waitForAny({handle, requestEvent_.handle(), stopEvent_.handle(), extra}, timeout)) {
                case 0:
                    return wrSignaled;
                case 1:
                    executeOne();
                    break;  // and wait again with the full time-out
                case 2:
                case 3:
                    return wrStopped;
                case kWaitTimeout:
                    return wrTimeout;
                default:
                    return wrFailed;
            }
        }
    }

    // Releases every waiter and drops the requests that never ran.
    void stop() {
        stopEvent_.set();
        verdimet::TLocker lock(queueLock_);
        queue_.clear();
        requestEvent_.reset();
    }

  private:
    const std::thread::id uiThread_;
    TCritical queueLock_;
    std::deque<TSyncRequest> queue_;
    TEvent requestEvent_;
    TEvent stopEvent_;
};

// The process's service and the count of initSynchronize calls not yet undone. Every user
// takes its own reference for the duration of a call, so a service stopped meanwhile stays
// valid until the last of them returns.
std::mutex serviceMutex;
TRef<TSyncExecute> theService;
int serviceUsers = 0;

TRef<TSyncExecute> currentService() {
    std::lock_guard<std::mutex> lock(serviceMutex);
    return theService;
}

}  // namespace

void initSynchronize() {
    logMessage("init synchronize\n");
    std::lock_guard<std::mutex> lock(serviceMutex);
    if (serviceUsers++ == 0) theService = TRef<TSyncExecute>::adopt(new TSyncExecute);
}

void doneSynchronize() {
    logMessage("done synchronize\n");
    TRef<TSyncExecute> last;
    {
        std::lock_guard<std::mutex> lock(serviceMutex);
        if (serviceUsers == 0) return;
        if (--serviceUsers == 0) last = std::move(theService);
    }
    if (last) last->stop();
}

void setWakeUpHook(TWakeUpHook hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    wakeUpHook = std::move(hook);
}

void synchronize(TBase* sender, TSyncProc proc, bool wait) {
    TRef<TSyncExecute> service = currentService();
    if (!service) return;
    bool onUiThread = service->onUiThread();
    TSyncRequest request{TRef<TEvent>(), sender, std::move(proc)};
    if (wait || onUiThread) request.done = TRef<TEvent>::adopt(new TEvent);
    TRef<TEvent> done = request.done;
    service->post(std::move(request));
    if (!onUiThread) postWakeUp();
    if (done) service->wait(done->handle(), kInfinite, kNoHandle);
}

WaitResult waitForHandle(THandle handle, uint32_t timeout, THandle extra) {
    TRef<TSyncExecute> service = currentService();
    if (!service) return wrNoService;
    return service->wait(handle, timeout, extra);
}

bool executeRequest() {
    TRef<TSyncExecute> service = currentService();
    return service && service->executeOne();
}

bool isUiThread() {
    TRef<TSyncExecute> service = currentService();
    return service && service->onUiThread();
}

}  // namespace ko
