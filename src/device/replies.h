// Reading the instrument's replies: zero-terminated texts and two-letter statuses, with waits
// that give up when the caller's stop event is signalled.
#pragma once

#include <string>

#include "device/serial.h"
#include "foundation/sync.h"

namespace verdimet {

enum TStatus { stNone = 0, stOk = 1, stWriteError = 2, stError = 3 };

// The reply wait for text replies in seconds ("TimeOut" of the settings): one value for the
// whole program, at least 1.
int replyTimeOut();
void setReplyTimeOut(int seconds);

// A text reply cut this long is not read further: no instrument reply is near it.
inline constexpr int kMaxReplyText = 1024;

// Waits up to one test of the port's timing for a received byte, running UI-thread requests
// meanwhile on the UI thread. wrSignaled: a byte is waiting; wrStopped: the stop handle was
// signalled; wrTimeout; wrFailed when the port is closed or the wait failed.
ko::WaitResult waitForByte(TSerial& port, ko::THandle stop, int timeoutMs);

// A text reply: waits for its first byte for at most replyTimeOut() x 10 tests (less when
// stop is signalled), then reads byte by byte up to the zero byte, or until a read brings
// nothing or kMaxReplyText characters have come. Empty when nothing came.
std::string readText(TSerial& port, ko::THandle stop);
// The same, but tells a reply that did not come (false) from an empty one (a lone zero byte).
bool readText(TSerial& port, ko::THandle stop, std::string& text);

// A status reply of two bytes, waited for at most the port's statusTests tests (20 s) or until
// stop is signalled. "OK", "EW" and "ER" give stOk, stWriteError and stError; anything else,
// nothing included, stNone. Writes "OK: %s\n" with what came.
TStatus readStatus(TSerial& port, ko::THandle stop);

}  // namespace verdimet
