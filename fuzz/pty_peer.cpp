/*
 * Opens a pseudo-terminal pair, keeps the master end non-blocking for the instrument's side, and
 * opens the serial port on the slave end at kMode9600 with waits of a few milliseconds. Any
 * failure while setting this up aborts the process. answer() reads from the master until the
 * command has appeared, then writes the reply back.
 */
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

namespace verdimet::fuzz {

TPtyPeer::TPtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (!port_.open(ptsname(master_), kMode9600)) std::abort();
    TLinkTiming& t = port_.timing();
    t.interByteMs = 2;
    t.perByteMs = 1;
    t.extraMs = 5;
    t.testMs = 1;
    t.statusTests = 5;
}

TPtyPeer::~TPtyPeer() {
    port_.close();
    close(master_);
}

void TPtyPeer::answer(const std::string& command, const uint8_t* reply, size_t size) {
    std::string heard;
    while (heard.find(command) == std::string::npos) {
        pollfd readable{master_, POLLIN, 0};
        // Gives up without sending anything after one second with no input, or on end of file or a
        // read error. A command may arrive split across several reads, so the bytes are gathered
        // before the search.
        if (poll(&readable, 1, 1000) <= 0) return;
        char buffer[64];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        heard.append(buffer, size_t(n));
    }
    while (size > 0) {
        // The master is non-blocking, so a write that returns -1 drops the rest of the reply.
        const ssize_t n = write(master_, reply, size);
        if (n <= 0) return;
        reply += n;
        size -= size_t(n);
    }
}

}  // namespace verdimet::fuzz
