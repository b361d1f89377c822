/*
 * Connects a TInstrument to a pseudo-terminal. open creates the terminal and a symlink the host
 * opens as its port. serve loops: it ticks the instrument, writes pending replies, rebuilds the
 * line when the instrument asks for a restart, and waits in ppoll on the master and a stop
 * descriptor. Bytes read from the master go to TInstrument::receive, which appends replies to
 * output_; sent_ counts how many of them have been written. SIGTERM, SIGINT and SIGHUP only set
 * stopSignal, which ends the loop.
 */
#include "sim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/log.h"

namespace verdimet::sim {

namespace {

volatile sig_atomic_t stopSignal = 0;

void onStopSignal(int) {
    stopSignal = 1;
}

// Returns 0 for any unlisted rate. With a --baud set, that counts as a mismatch and input is
// ignored.
int speedValue(speed_t speed) {
    switch (speed) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

// One millisecond is added, so a 2.3 ms wait becomes 3 and the poll never wakes before the moment
// is due. A moment already past gives 0.
int millisUntil(std::chrono::steady_clock::time_point now,
                std::chrono::steady_clock::time_point at) {
    if (at <= now) return 0;
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count()) + 1;
}

}  // namespace

TPtyLine::TPtyLine(TInstrument& instrument, TLineOptions options)
    : instrument_(instrument), options_(std::move(options)) {}

// Removes the link and any temporary folder made by open, ignoring errors.
TPtyLine::~TPtyLine() {
    closeTerminal();
    std::error_code ignored;
    if (!options_.link.empty()) std::filesystem::remove(options_.link, ignored);
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

// Without a given link path, a unique folder is made under /tmp and the link is placed in it as
// ttyVM0.
std::string TPtyLine::open() {
    if (options_.link.empty()) {
        char pattern[] = "/tmp/verdimet-sim-XXXXXX";
        if (!mkdtemp(pattern))
            ko::raiseError("cannot make a folder for the port link: %s", std::strerror(errno));
        folder_ = pattern;
        options_.link = folder_ + "/ttyVM0";
    }
    makeTerminal();
    return options_.link;
}

void TPtyLine::makeTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0)
        ko::raiseError("cannot make a pseudo-terminal: %s", std::strerror(errno));
    // The nonblocking master lets receive's read loop end once the input is drained, instead of
    // blocking.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Raw at once: a terminal that echoed would hand the instrument its own replies.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave_ < 0 || tcgetattr(slave_, &raw) != 0)
        ko::raiseError("cannot open the pseudo-terminal %s: %s", name, std::strerror(errno));
    cfmakeraw(&raw);
    // The line starts at 9600. The host may change the rate on its side, and lineSpeed reads back
    // whatever it set.
    cfsetspeed(&raw, B9600);
    raw.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slave_, TCSANOW, &raw);

    // Replace the link in one step, so a host never finds it half made.
    const std::string temporary = options_.link + ".new";
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (symlink(name, temporary.c_str()) != 0 ||
        rename(temporary.c_str(), options_.link.c_str()) != 0)
        ko::raiseError("cannot link %s to %s: %s", options_.link.c_str(), name,
                       std::strerror(errno));
}

// Pending output is dropped, so replies queued for the old line never reach the rebuilt one.
void TPtyLine::closeTerminal() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
    output_.clear();
    sent_ = 0;
}

int TPtyLine::lineSpeed() const {
    // The master reports the settings the host gave its end of the line.
    termios settings{};
    // A failed query gives 0, which counts as a mismatch when a --baud is set.
    if (tcgetattr(master_, &settings) != 0) return 0;
    return speedValue(cfgetospeed(&settings));
}

// Reads until read returns 0 or less, which includes EAGAIN on the nonblocking master. Bytes at
// the wrong rate are read and discarded.
void TPtyLine::receive(Clock::time_point now) {
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        // At another rate than the instrument's the host's bytes are noise; nothing answers.
        if (options_.baud > 0 && lineSpeed() != options_.baud) continue;
        const bool idle = sent_ == output_.size();
        const int64_t nowMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
        instrument_.receive(buffer, size_t(n), nowMs, output_);
        // When all earlier output had been sent, pacing restarts from now. Otherwise a stale
        // nextByte_ would let a new reply go out in a burst.
        if (idle) nextByte_ = now;
    }
}

// At 9600 bit/s a byte takes 1,041,666 ns. If 3 ms have passed since nextByte_, two whole byte
// times have elapsed, so 3 bytes may be written.
void TPtyLine::send(Clock::time_point now) {
    size_t allowed = output_.size() - sent_;
    // A set --baud takes precedence over the rate read from the line.
    const int speed = options_.baud > 0 ? options_.baud : lineSpeed();
    if (options_.pace && speed > 0) {
        // 8N1: ten bit times per byte.
        const auto byteTime = std::chrono::nanoseconds(10'000'000'000ll / speed);
        if (now < nextByte_) return;
        allowed = std::min(allowed, size_t((now - nextByte_) / byteTime) + 1);
        nextByte_ += byteTime * allowed;
    }
    if (allowed == 0) return;
    const ssize_t n = ::write(master_, output_.data() + sent_, allowed);
    if (n > 0) sent_ += size_t(n);
    // The buffer is emptied once everything is written, so it does not grow across replies.
    if (sent_ == output_.size()) {
        output_.clear();
        sent_ = 0;
    }
}

// Returns the milliseconds until the next paced byte or instrument event, whichever is sooner. -1
// means no timer, so ppoll waits without a timeout.
int TPtyLine::dueInMs(Clock::time_point now) const {
    int due = -1;
    // Without pacing, pending output waits for the line to take it (POLLOUT), not for a timer.
    if (sent_ < output_.size() && options_.pace) due = millisUntil(now, nextByte_);
    const int64_t event = instrument_.nextEventMs();
    if (event >= 0) {
        const int untilEvent = millisUntil(now, start_ + std::chrono::milliseconds(event));
        due = due < 0 ? untilEvent : std::min(due, untilEvent);
    }
    return due;
}

// The link is removed first so the host cannot reopen the old line. The wait lasts restartMs, but
// a line read from the stop descriptor ends it early. End of file on that descriptor returns
// false, which stops serve.
bool TPtyLine::restart(int stopFd) {
    std::error_code ignored;
    std::filesystem::remove(options_.link, ignored);
    closeTerminal();
    // The line is down while the instrument restarts; the host's reopen fails meanwhile.
    pollfd stop{stopFd, POLLIN, 0};
    if (poll(&stop, 1, options_.restartMs) > 0 && !readInput(stopFd)) return false;
    makeTerminal();
    return true;
}

// Returns false only on end of file or on a read error other than EINTR or EAGAIN. A partial line
// is kept in inputLine_ between calls.
bool TPtyLine::readInput(int stopFd) {
    // A line longer than this is no command: it is cut.
    constexpr size_t kMaxLine = 256;
    char buffer[256];
    const ssize_t n = ::read(stopFd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') {
            // Characters beyond kMaxLine are dropped until the next newline.
            if (inputLine_.size() < kMaxLine) inputLine_ += buffer[i];
            continue;
        }
        if (options_.onInputLine) options_.onInputLine(inputLine_);
        inputLine_.clear();
    }
    return true;
}

// Order within each pass: tick, then send, then the restart check. A reply to a restart command
// therefore gets a write attempt before closeTerminal discards what is left.
void TPtyLine::serve(int stopFd) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&blocked, sig);
    // The stop signals stay blocked except inside ppoll, which waits with the original mask. A
    // signal arriving between the stopSignal check and the wait therefore still wakes ppoll.
    sigprocmask(SIG_BLOCK, &blocked, &waiting);

    while (!stopSignal) {
        const auto now = Clock::now();
        instrument_.tick(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count());
        send(now);
        if (instrument_.takeRestart() != TInstrument::Restart::none && !restart(stopFd)) return;

        pollfd fds[2] = {{master_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // Without pacing, pending output waits for the master to become writable.
        if (sent_ < output_.size() && !options_.pace) fds[0].events |= POLLOUT;
        // Recomputed after send, since sending moves nextByte_.
        const int due = dueInMs(Clock::now());
        timespec timeout{due / 1000, (due % 1000) * 1000000L};
        const int ready = ppoll(fds, 2, due < 0 ? nullptr : &timeout, &waiting);
        if (ready < 0) {
            if (errno == EINTR) continue;
            ko::raiseError("the simulator's wait failed: %s", std::strerror(errno));
        }
        // Standard input is handled first; end of file there ends serve.
        if (fds[1].revents && !readInput(stopFd)) return;
        if (fds[0].revents & POLLIN) receive(Clock::now());
    }
}

}  // namespace verdimet::sim
