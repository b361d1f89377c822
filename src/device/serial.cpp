#include "device/serial.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "device/line_settings.h"
#include "foundation/log.h"

namespace verdimet {

namespace {

// The name of the group that owns the file, or "" when it cannot be told.
std::string owningGroup(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return "";
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return "";
    return found->gr_name;
}

}  // namespace

std::string TPortError::text() const {
    if (error == 0) return "";
    std::string text = "cannot open " + path + ": ";
    if (error == EBUSY || error == EWOULDBLOCK) return text + "another program is using it";
    text += std::strerror(error);
    if ((error == EACCES || error == EPERM) && !group.empty() && group != "root")
        text += "; only members of the group " + group + " may use it: join it (sudo usermod -aG " +
                group + " $USER) and log in again";
    return text;
}

TSerial::TSerial() : io_(timing_) {
    setModemControl(nullptr);
}

TSerial::~TSerial() {
    close();
}

bool TSerial::open(const std::string& path, const std::string& mode) {
    TLocker hold(lock_);  // not in the middle of another thread's exchange
    close();
    // Non-blocking, so that neither the open nor a transfer waits on the modem lines.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    // One program at a time: TIOCEXCL keeps out further opens of the terminal, the advisory
    // lock also keeps out those that TIOCEXCL lets through (a privileged program).
    if (!error && (ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)) error = errno;
    openError_ = TPortError{path, error, ""};
    if (error) {
        if (fd >= 0) ::close(fd);
        ko::logMessage("TSerial::open(%s) -> Error: %d\n", path.c_str(), error);
        if (error == EACCES || error == EPERM) openError_.group = owningGroup(path);
        return false;
    }
    fd_ = fd;
    io_.setHandle(fd);
    purge();

    termios settings{};
    if (!lineSettingsFromMode(mode, settings)) error = EINVAL;
    if (!error && tcsetattr(fd_, TCSANOW, &settings) != 0) error = errno;
    if (error) {
        openError_.error = error;
        close();
        return false;
    }
    lowerModemLines(path);
    path_ = path;
    mode_ = mode;
    return true;
}

bool TSerial::reopen() {
    if (path_.empty() || mode_.empty()) return false;
    const std::string path = path_, mode = mode_;
    return open(path, mode);
}

void TSerial::close() {
    TLocker hold(lock_);
    if (fd_ < 0) return;
    io_.cancelIo();
    tcflush(fd_, TCIOFLUSH);  // nothing is left to go out after the close
    ioctl(fd_, TIOCNXCL);     // the terminal is open to others again
    if (::close(fd_) != 0) ko::logMessage("TSerial::close -> Error:%d\n", errno);
    fd_ = -1;
    io_.setHandle(-1);
}

void TSerial::setModemControl(TModemControl control) {
    if (!control)
        control = [](int fd, unsigned long request, int bits) { return ioctl(fd, request, &bits); };
    modemControl_ = std::move(control);
}

// The line settings name no modem-control line, so both stay low: the system raises DTR and RTS
// when it opens a port (and again when the rate leaves zero), and a USB bridge that resets or
// powers the instrument's microcontroller from them would act on it. A terminal without modem
// lines (a pseudo-terminal answers ENOTTY) has nothing to lower; another failure is logged and
// the port is used as it is: the instrument itself does not need the lines low.
void TSerial::lowerModemLines(const std::string& path) {
    if (modemControl_(fd_, TIOCMBIC, TIOCM_DTR | TIOCM_RTS) == 0) return;
    const int error = errno;
    if (error != ENOTTY && error != EINVAL)
        ko::logMessage("TSerial::open(%s) -> DTR and RTS not lowered, error: %d\n", path.c_str(),
                       error);
}

void TSerial::purge() {
    if (fd_ < 0) return;
    io_.cancelIo();
    // Only what came in: what was sent last (the "OK" after a memory block) must still reach
    // the instrument, and flushing the output would throw away what the line has not yet taken.
    tcflush(fd_, TCIFLUSH);
}

int TSerial::inQueue() {
    if (fd_ < 0) return -1;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

int TSerial::transfer(bool writing, void* buffer, int count) {
    try {
        if (writing)
            io_.write(buffer, count);
        else
            io_.read(buffer, count);
        if (io_.wait(ko::kInfinite, ko::kNoHandle) != ko::wrSignaled) return -1;
        return io_.size();
    } catch (const ko::Exception&) {
        return -1;  // already in the log
    }
}

int TSerial::write(const void* buffer, int count) {
    return transfer(true, const_cast<void*>(buffer), count);
}

int TSerial::read(void* buffer, int count) {
    return transfer(false, buffer, count);
}

void TSerial::lock() {
    lock_.enter();
    ko::logMessage("TSerial.lock\n");
}

void TSerial::unlock() {
    ko::logMessage("TSerial.ulock\n");
    lock_.leave();
}

bool TSerial::lockUnless(ko::THandle stop) {
    if (!stop.valid()) {
        lock();
        return true;
    }
    // The lock has no wait of its own that a handle could end: it is tried again each test.
    while (!lock_.tryEnter())
        if (ko::waitForAny({stop}, uint32_t(timing_.lockTestMs)) == 0) return false;
    ko::logMessage("TSerial.lock\n");
    return true;
}

}  // namespace verdimet
