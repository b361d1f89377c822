// Every wait of the serial link in one place, so that a test can shorten them all at once.
#pragma once

namespace verdimet {

struct TLinkTiming {
    // A read ends when this long passes between two received bytes...
    int interByteMs = 500;
    // ...or when perByteMs for each requested byte plus extraMs have passed since it started.
    // Writes have the same bound.
    int perByteMs = 10;
    int extraMs = 1000;
    // One test of a reply wait: a text reply waits TimeOut x 10 of them, a status reply
    // statusTests of them.
    int testMs = 100;
    int statusTests = 200;
    // The pause between two polls of a connected instrument.
    int pollPauseMs = 1000;
    // A memory block whose bytes stop coming is given up after this many tests in a row
    // without a byte (20 s).
    int blockStallTests = 200;
    // A wait for the port lock that a stop handle can end tests the lock this often.
    int lockTestMs = 10;
    // After a restart ("RB", "RN") the port is reopened after a pause, up to a number of tries.
    int reopenPauseMs = 1000;
    int reopenTries = 10;
};

}  // namespace verdimet
