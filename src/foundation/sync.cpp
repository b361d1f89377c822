#include "foundation/sync.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <vector>

#include "foundation/synchronize.h"

namespace ko {
namespace {

using Clock = std::chrono::steady_clock;

// The poll(2) time-out for what is left of the wait: -1 for none, at most INT_MAX.
int pollTimeout(uint32_t timeout, Clock::time_point deadline) {
    if (timeout == kInfinite) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

constexpr int kNoneReady = -3;

// The lowest ready position, or kNoneReady. An event's descriptor counts only when the event,
// asked under its lock, is still set.
int firstReady(const std::vector<pollfd>& fds, std::initializer_list<THandle> handles) {
    int position = 0;
    for (const THandle& handle : handles) {
        short revents = fds[position].revents;
        if (revents & POLLNVAL) return kWaitFailed;
        if (revents != 0 && (!handle.event || handle.event->isSet())) return position;
        ++position;
    }
    return kNoneReady;
}

}  // namespace

int waitForAny(std::initializer_list<THandle> handles, uint32_t timeout) {
    std::vector<pollfd> fds;
    fds.reserve(handles.size());
    bool anyValid = false;
    for (const THandle& handle : handles) {
        fds.push_back(pollfd{handle.fd, handle.events, 0});
        anyValid = anyValid || handle.valid();
    }
    // Nothing could ever end such a wait.
    if (!anyValid && timeout == kInfinite) return kWaitFailed;

    Clock::time_point deadline{};
    if (timeout != kInfinite) deadline = Clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        int waitMs = pollTimeout(timeout, deadline);
        int count = ::poll(fds.data(), fds.size(), waitMs);
        if (count < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        if (count > 0) {
            int position = firstReady(fds, handles);
            if (position != kNoneReady) return position;
            // An event was reset between poll and the check: wait on for the time left.
        }
        if (waitMs == 0) return kWaitTimeout;
        if (count == 0 && timeout != kInfinite && Clock::now() >= deadline) return kWaitTimeout;
    }
}

TEvent::TEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TEvent::~TEvent() {
    if (fd_ >= 0) ::close(fd_);
}

WaitResult TEvent::wait(uint32_t timeout, THandle extra) {
    return waitForHandle(handle(), timeout, extra);
}

void TEvent::set() {
    if (fd_ < 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (signaled_) return;
    // The counter goes from 0 to 1 and stays there until reset(); the descriptor is readable
    // exactly while it is not 0.
    uint64_t one = 1;
    if (::write(fd_, &one, sizeof one) == sizeof one) signaled_ = true;
}

void TEvent::reset() {
    if (fd_ < 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!signaled_) return;
    uint64_t value = 0;
    if (::read(fd_, &value, sizeof value) == sizeof value) signaled_ = false;
}

bool TEvent::isSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return signaled_;
}

}  // namespace ko
