/*
 * Reads the instrument's replies from a TSerial. Both readers wait through waitForByte, which
 * tries the UI-aware wait and falls back to a plain two-handle wait. readText waits until a byte
 * is queued and then reads up to the zero byte; readStatus collects two bytes and maps them to a
 * TStatus.
 */
#include "device/replies.h"

#include <atomic>

#include "foundation/log.h"
#include "foundation/synchronize.h"

namespace verdimet {

namespace {
std::atomic<int> timeOutSeconds{1};
}

int replyTimeOut() {
    return timeOutSeconds.load();
}

void setReplyTimeOut(int seconds) {
    // Values below 1 are raised to 1, so readText always allows at least 10 tests.
    timeOutSeconds.store(seconds < 1 ? 1 : seconds);
}

ko::WaitResult waitForByte(TSerial& port, ko::THandle stop, int timeoutMs) {
    if (!port.isOpen()) return ko::wrFailed;
    const ko::THandle byte = ko::THandle::readable(port.handle());
    ko::WaitResult result = ko::waitForHandle(byte, uint32_t(timeoutMs), stop);
    if (result == ko::wrNoService) {  // no UI-thread service (a tool, a test): a plain wait
        // Index 0 is the byte handle and 1 the stop handle, in the order of the list.
        const int which = ko::waitForAny({byte, stop}, uint32_t(timeoutMs));
        result = which == 0                  ? ko::wrSignaled
                 : which == 1                ? ko::wrStopped
                 : which == ko::kWaitTimeout ? ko::wrTimeout
                                             : ko::wrFailed;
    }
    return result;
}

std::string readText(TSerial& port, ko::THandle stop) {
    std::string text;
    readText(port, stop, text);
    return text;
}

bool readText(TSerial& port, ko::THandle stop, std::string& text) {
    text.clear();
    // With a time-out of 3 s this is 30 tests, each up to timing().testMs long; the loop ends
    // early as soon as a byte is queued.
    const int tests = replyTimeOut() * 10;
    for (int test = 0; test < tests && port.inQueue() < 1; ++test) {
        const ko::WaitResult result = waitForByte(port, stop, port.timing().testMs);
        if (result == ko::wrStopped || result == ko::wrFailed) break;
    }
    // Also false when the port is closed, since inQueue then gives -1.
    if (port.inQueue() < 1) return false;
    char c = 0;
    while (int(text.size()) < kMaxReplyText && port.read(&c, 1) == 1 && c != 0)
        text += c;
    return true;
}

TStatus readStatus(TSerial& port, ko::THandle stop) {
    char reply[3] = {0, 0, 0};
    int have = 0;
    for (int test = 0; have < 2 && test < port.timing().statusTests; ++test) {
        const int waiting = port.inQueue();
        if (waiting >= 1) {
            // Never asks for more than the bytes still missing: with one byte held and five
            // waiting, it reads one.
            const int n = port.read(reply + have, waiting < 2 - have ? waiting : 2 - have);
            if (n > 0) have += n;
            continue;
        }
        const ko::WaitResult result = waitForByte(port, stop, port.timing().testMs);
        if (result == ko::wrStopped || result == ko::wrFailed) break;
    }
    ko::logMessage("OK: %s\n", reply);
    const std::string status(reply, size_t(have));
    if (status == "OK") return stOk;
    if (status == "EW") return stWriteError;
    if (status == "ER") return stError;
    return stNone;
}

}  // namespace verdimet
