/*
 * Runs one non-blocking read or write at a time over a terminal descriptor, always under the
 * channel lock. read and write go through start, which stores the buffers, the count and an
 * overall deadline in transfer_, then moves whatever the line accepts at once. wait keeps calling
 * advance and polls the descriptor together with the caller's extra handle until advance reports
 * the transfer complete. size then reports the bytes moved and raises any failure met on the way.
 * The first errno of any transfer is kept in lineError_ until setHandle installs a new descriptor.
 */
#include "device/serial_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/log.h"

namespace verdimet {

void TSerialIO::setHandle(int fd) {
    TLocker lock(*this);
    fd_ = fd;
    transfer_ = TTransfer{};
    lineError_ = 0;
}

void TSerialIO::start(bool writing, uint8_t* in, const uint8_t* out, int count) {
    const char* who = writing ? "write" : "read";
    if (fd_ < 0) ko::raiseError("TSerialIO::%s -> The handle is invalid", who);
    // completion_ and transfer_ are reset before validation, so a rejected call leaves no earlier
    // signal, no earlier byte count and no stale error for size().
    completion_.reset();
    transfer_ = TTransfer{};
    if (count < 0 || (count > 0 && !in && !out))
        ko::raiseError("TSerialIO::%s -> %s -> error: %d", who, who, EINVAL);
    const auto now = Clock::now();
    transfer_.running = true;
    transfer_.writing = writing;
    transfer_.in = in;
    transfer_.out = out;
    transfer_.count = count;
    // Example: with perByteMs 2, extraMs 100 and count 50, the transfer ends at the latest 200 ms
    // after it started. The product is computed in int64_t, so it cannot overflow int.
    transfer_.deadline =
        now + std::chrono::milliseconds(int64_t(timing_.perByteMs) * count + timing_.extraMs);
    transfer_.lastByte = now;
    advance();
    if (transfer_.error) {
        const int error = transfer_.error;
        // Only the first failure is kept, so a later error never replaces the cause that
        // lineError() reports.
        if (!lineError_) lineError_ = error;
        transfer_ = TTransfer{};
        ko::raiseError("TSerialIO::%s -> %s -> error: %d", who, who, error);
    }
}

void TSerialIO::read(void* buffer, int count) {
    TLocker lock(*this);
    start(false, static_cast<uint8_t*>(buffer), nullptr, count);
}

void TSerialIO::write(const void* buffer, int count) {
    TLocker lock(*this);
    start(true, nullptr, static_cast<const uint8_t*>(buffer), count);
}

bool TSerialIO::advance() {
    TTransfer& t = transfer_;
    while (t.moved < t.count && !t.error) {
        const size_t left = size_t(t.count - t.moved);
        const ssize_t n =
            t.writing ? ::write(fd_, t.out + t.moved, left) : ::read(fd_, t.in + t.moved, left);
        if (n > 0) {
            t.moved += int(n);
            t.lastByte = Clock::now();
        } else if (n == 0 && !t.writing) {
            t.error = EIO;  // the other end hung up
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            t.error = errno;
        } else {
            break;  // nothing more now
        }
    }
    const auto now = Clock::now();
    // The gap only ends reads that already hold a byte. A silent line before the first byte waits
    // for the overall deadline. Example: with interByteMs 20, a read holding 10 of 50 bytes whose
    // last byte came 25 ms ago completes, and size() returns 10.
    const bool gap = !t.writing && t.moved > 0 &&
                     now - t.lastByte >= std::chrono::milliseconds(timing_.interByteMs);
    return t.moved == t.count || t.error || gap || now >= t.deadline;
}

TSerialIO::Clock::time_point TSerialIO::nextDeadline() const {
    const TTransfer& t = transfer_;
    if (!t.writing && t.moved > 0)
        return std::min(t.deadline, t.lastByte + std::chrono::milliseconds(timing_.interByteMs));
    return t.deadline;
}

ko::WaitResult TSerialIO::wait(uint32_t timeout, ko::THandle extra) {
    TLocker lock(*this);
    if (!transfer_.running) return ko::wrSignaled;
    const auto waitEnd = timeout == ko::kInfinite
                             ? Clock::time_point::max()
                             : Clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        if (advance()) {
            transfer_.running = false;
            completion_.set();
            return ko::wrSignaled;
        }
        const auto now = Clock::now();
        if (now >= waitEnd) return ko::wrTimeout;
        // The remaining time is rounded up to whole milliseconds and never goes below zero.
        // Example: 3.2 ms left polls for 4 ms, so the poll does not wake just before the deadline
        // and spin.
        const auto until = std::min(nextDeadline(), waitEnd);
        const uint32_t ms = uint32_t(
            std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Clock::duration(0)))
                .count());
        const ko::THandle line{fd_, short(transfer_.writing ? POLLOUT : POLLIN), nullptr};
        // Index 0 is the line, which only leads back to advance(); index 1 is the caller's extra
        // handle.
        const int which = ko::waitForAny({line, extra}, ms);
        if (which == 1) return ko::wrStopped;
        if (which == ko::kWaitFailed) return ko::wrFailed;
    }
}

void TSerialIO::cancelIo() {
    TLocker lock(*this);
    if (fd_ < 0) return;
    // Only the running flag drops. The next wait returns wrSignaled at once, and size() reports
    // the bytes moved so far.
    transfer_.running = false;
}

int TSerialIO::size() {
    TLocker lock(*this);
    if (fd_ < 0) return 0;
    if (transfer_.error && !lineError_) lineError_ = transfer_.error;
    if (transfer_.error)
        ko::raiseError("TSerialIO::size -> %s -> error: %d", transfer_.writing ? "write" : "read",
                       transfer_.error);
    return transfer_.moved;
}

}  // namespace verdimet
