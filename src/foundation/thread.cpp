#include "foundation/thread.h"

#include <condition_variable>
#include <system_error>
#include <vector>

#include "foundation/synchronize.h"

namespace ko {

// Every live thread by its index, and the indices given back, the last one first. Threads are
// created and deleted on the UI thread, but a thread with freeOnTerminate deletes itself on
// its own thread, so the registry keeps a lock.
class ThreadRegistry {
  public:
    static ThreadRegistry& instance() {
        static ThreadRegistry registry;
        return registry;
    }

    int32_t add(TThread* thread) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!freed_.empty()) {
            int32_t index = freed_.back();
            freed_.pop_back();
            slots_[index] = thread;
            return index;
        }
        slots_.push_back(thread);
        return static_cast<int32_t>(slots_.size() - 1);
    }

    void remove(TThread* thread) {
        std::lock_guard<std::mutex> lock(mutex_);
        int32_t index = thread->index_;
        // A registry emptied by doneThreads may have given the index to a newer thread.
        if (index < 0 || index >= static_cast<int32_t>(slots_.size()) || slots_[index] != thread)
            return;
        slots_[index] = nullptr;
        freed_.push_back(index);
        released_.notify_all();
    }

    // The right to delete the thread; false when someone else already has it.
    bool claim(TThread* thread) {
        std::lock_guard<std::mutex> lock(mutex_);
        return claimLocked(thread);
    }

    // A live thread that nobody is deleting yet, now claimed by the caller; null once the
    // registry is empty. Threads that are deleting themselves are waited for here: they are
    // past their body and leave quickly.
    TThread* claimNext() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            bool anyAlive = false;
            for (TThread* thread : slots_) {
                if (!thread) continue;
                if (claimLocked(thread)) return thread;
                anyAlive = true;
            }
            if (!anyAlive) return nullptr;
            released_.wait(lock);
        }
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.clear();
        freed_.clear();
    }

    std::atomic<int> initCount{0};

  private:
    static bool claimLocked(TThread* thread) {
        if (thread->claimed_) return false;
        thread->claimed_ = true;
        return true;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<TThread*> slots_;
    std::vector<int32_t> freed_;
};

TThread::TThread() : sender_(this), index_(ThreadRegistry::instance().add(this)) {}

TThread::~TThread() {
    if (thread_.joinable()) {
        if (std::this_thread::get_id() == id_) {
            thread_.detach();  // deleting itself at the end of its routine
        } else {
            terminate();
            waitFor();
            thread_.join();
        }
    }
    // The closures go before the slot is given back, so that a thread that is out of the
    // registry holds nothing of its owner any more.
    body = nullptr;
    onTerminate = nullptr;
    onException = nullptr;
    ThreadRegistry::instance().remove(this);
}

int TThread::resume() {
    if (!suspended_) return 0;
    std::lock_guard<std::mutex> lock(startLock_);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        logMessage("TThread::resume -> can not start a thread: %s\n", error.what());
        return -1;
    }
    id_ = thread_.get_id();
    suspended_ = false;
    return 1;
}

void TThread::waitFor() {
    if (suspended_ || std::this_thread::get_id() == id_) return;
    // On the UI thread the wait runs the requests of the ending thread. Should the service be
    // missing or stopping, nothing is left to run and a plain wait is safe.
    if (isUiThread() && waitForHandle(finished_.handle()) == wrSignaled) return;
    waitForAny({finished_.handle()}, kInfinite);
}

void TThread::run() {
    { std::lock_guard<std::mutex> started(startLock_); }
    if (body) {
        try {
            body(*this);
        } catch (const Exception& error) {
            lastError_ = error;
        } catch (...) {
            lastError_ = Exception("Unknown exception");
        }
        if (lastError_ && onException) {
            auto report = [this](TBase*) { onException(*lastError_); };
            synchronize(sender_, report, true);
        }
    }
    if (onTerminate) {
        auto notify = [this](TBase*) { onTerminate(*this); };
        synchronize(sender_, notify, true);
    }
    bool deleteSelf = freeOnTerminate && ThreadRegistry::instance().claim(this);
    finished_.set();
    // Once finished is set the owner may delete the object: nothing here touches it after.
    if (deleteSelf) delete this;
}

void initThreads() {
    ++ThreadRegistry::instance().initCount;
}

void doneThreads() {
    ThreadRegistry& registry = ThreadRegistry::instance();
    int count = registry.initCount.load();
    do {
        if (count <= 0) return;  // not started, or already done
    } while (!registry.initCount.compare_exchange_weak(count, count - 1));
    if (count != 1) return;
    while (TThread* thread = registry.claimNext())
        delete thread;
    registry.clear();
}

}  // namespace ko
