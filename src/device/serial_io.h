// The byte channel of a serial port: one transfer at a time, started by read or write and
// completed by wait, with the time-outs of the line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "device/link_timing.h"
#include "foundation/sync.h"

namespace verdimet {

// An asynchronous I/O channel that can be waited for and locked.
class TASyncIo : public ko::TSynchro, public ko::TCritical {
  public:
    // Starts a transfer of up to count bytes into or from the buffer, which must stay valid
    // until the transfer completes or is cancelled.
    virtual void read(void* buffer, int count) = 0;
    virtual void write(const void* buffer, int count) = 0;
    virtual void cancelIo() = 0;
    // Bytes moved by the last transfer.
    virtual int size() = 0;
};

// The channel over a terminal descriptor in non-blocking mode. The transfer itself runs
// inside wait(), which polls the descriptor together with the caller's extra handle:
//   - a read completes when count bytes have arrived, when interByteMs pass between two
//     received bytes, or when perByteMs x count + extraMs have passed since it started;
//   - a write completes when every byte is taken, or after the same overall time.
// A transfer that completes on a time-out is a success that moved fewer bytes. Every
// operation holds the channel lock.
class TSerialIO : public TASyncIo {
  public:
    explicit TSerialIO(const TLinkTiming& timing) : timing_(timing) {}

    // Completes the transfer: wrSignaled when it is complete (also at once when none is
    // running), wrStopped when the extra handle is signalled first, wrTimeout when the
    // time-out passes first (the transfer goes on at the next wait), wrFailed when the wait
    // itself fails. Does not run UI-thread requests.
    ko::WaitResult wait(uint32_t timeout = ko::kInfinite,
                        ko::THandle extra = ko::kNoHandle) override;
    // Raise "TSerialIO::read -> The handle is invalid" without a port, and
    // "TSerialIO::read -> read -> error: %d" (errno) when the line fails at the start.
    void read(void* buffer, int count) override;
    void write(const void* buffer, int count) override;
    void cancelIo() override;
    // 0 without a port; raises "TSerialIO::size -> read -> error: %d" (or write) when the
    // transfer failed on the way.
    int size() override;

    void setHandle(int fd);
    int handle() const { return fd_; }
    // The errno of the first transfer that failed since the handle was set; 0 while none has.
    int lineError() const { return lineError_.load(); }

  private:
    using Clock = std::chrono::steady_clock;
    struct TTransfer {
        bool running = false;
        bool writing = false;
        uint8_t* in = nullptr;
        const uint8_t* out = nullptr;
        int count = 0;
        int moved = 0;
        int error = 0;  // errno of a failed transfer
        Clock::time_point deadline;
        Clock::time_point lastByte;
    };

    void start(bool writing, uint8_t* in, const uint8_t* out, int count);
    // Moves what the line takes or gives now; true when the transfer is complete.
    bool advance();
    Clock::time_point nextDeadline() const;

    const TLinkTiming& timing_;
    int fd_ = -1;
    ko::TEvent completion_;
    TTransfer transfer_;
    std::atomic<int> lineError_{0};
};

}  // namespace verdimet
