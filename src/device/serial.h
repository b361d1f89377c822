// The serial port the instrument is reached through: opened by path with a mode string, one
// exclusive user at a time, blocks of bytes read and written with the line's time-outs, and
// the port lock under which a caller runs one whole command exchange.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "device/link_timing.h"
#include "device/serial_io.h"
#include "foundation/base.h"
#include "foundation/sync.h"

namespace verdimet {

// The instrument's two line settings; a search tries them in this order.
inline const char* const kMode9600 = "baud=9600 parity=N data=8 stop=1";
inline const char* const kMode19200 = "baud=19200 parity=N data=8 stop=1";

// Why a port could not be opened, kept for a person: the system's reason, and for a port this
// user may not open, the group that may (on most systems "dialout").
struct TPortError {
    std::string path;
    int error = 0;      // errno; 0 when the open went through
    std::string group;  // the group owning the device, for a permission denied
    // "cannot open PATH: REASON", with what to do where there is something to do; "" when the
    // open went through.
    std::string text() const;
};

class TSerial : public virtual ko::TBase {
  public:
    TSerial();
    // Closes the port.
    ~TSerial() override;
    TSerial(const TSerial&) = delete;
    TSerial& operator=(const TSerial&) = delete;

    // Closes the port if open, then opens the terminal at path for this program alone (no
    // other program can open it until it is closed) with the mode's line settings in raw
    // mode, and lowers DTR and RTS, which the system raises on every open. On failure writes
    // "TSerial::open(%s) -> Error: %d\n" (path, errno) or leaves the port closed after a failed
    // setting, keeps why (openError), and returns false. Never throws.
    bool open(const std::string& path, const std::string& mode);
    // Why the last open failed (error 0 after one that went through). For the thread that
    // opens the port.
    const TPortError& openError() const { return openError_; }
    // open with the path and mode of the last successful open; false when there was none.
    bool reopen();
    // Discards both queues and closes; "TSerial::close -> Error:%d\n" when the close fails.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // Discards what has been received and not read, and cancels the running transfer. What was
    // written stays on its way to the instrument.
    void purge();
    // Received bytes waiting to be read; -1 when closed.
    int inQueue();
    // Send or receive one block; the bytes moved (a read may move fewer, 0 when nothing came
    // in time), or -1 when closed or failed (the reason is in the log). Never throw.
    int write(const void* buffer, int count);
    int read(void* buffer, int count);
    // The errno of the first transfer that failed since the port was opened (the line went
    // away: an adapter unplugged, the other end closed); 0 while the line works.
    int lineError() const { return io_.lineError(); }
    // The port lock, re-entrant, logged as "TSerial.lock\n" and "TSerial.ulock\n". open and
    // close take it too: the port never closes under an exchange.
    void lock();
    void unlock();
    // lock, unless stop is signalled first (a thread being stopped need not wait for another's
    // exchange to end); true when the lock is held. Without a stop handle it is lock.
    bool lockUnless(ko::THandle stop);

    // The descriptor while open (-1 when closed): waits watch it for a received byte.
    int handle() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::string& mode() const { return mode_; }
    // The waits of everything that talks over this port.
    TLinkTiming& timing() { return timing_; }

    // Changes the modem-control lines of the open terminal as ioctl(fd, request, &bits) does,
    // -1 with errno on failure. The port uses ioctl itself; a pseudo-terminal has no modem
    // lines, so tests put their own in to see what the port asks for.
    using TModemControl = std::function<int(int fd, unsigned long request, int bits)>;
    void setModemControl(TModemControl control);

  private:
    int transfer(bool writing, void* buffer, int count);
    void lowerModemLines(const std::string& path);

    TLinkTiming timing_;
    TSerialIO io_;
    // Read by any thread (isOpen, a wait's handle); changed by open and close under the lock.
    std::atomic<int> fd_{-1};
    ko::TCritical lock_;
    std::string path_;
    std::string mode_;
    TPortError openError_;
    TModemControl modemControl_;
};

// Holds a port's lock for one whole exchange; with a stop handle, only when the lock came
// before the stop (held()).
class TPortLock {
  public:
    explicit TPortLock(TSerial& port) : port_(port), held_(true) { port_.lock(); }
    TPortLock(TSerial& port, ko::THandle stop) : port_(port), held_(port.lockUnless(stop)) {}
    ~TPortLock() {
        if (held_) port_.unlock();
    }
    TPortLock(const TPortLock&) = delete;
    TPortLock& operator=(const TPortLock&) = delete;

    bool held() const { return held_; }

  private:
    TSerial& port_;
    const bool held_;
};

}  // namespace verdimet
