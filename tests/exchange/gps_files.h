// GPS files as receivers and the GPS logger write them, for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "exchange/gps_track.h"

namespace testing_support {

// "$" + body + "*" + the checksum of the body.
inline std::string nmeaSentence(const std::string& body) {
    char checksum[4];
    std::snprintf(checksum, sizeof checksum, "*%02X", verdimet::nmeaChecksum(body));
    return "$" + body + checksum;
}

// A variant-B logger time word (UTC) of June 2020.
inline uint32_t loggerTime(int day, int hour, int minute, int second) {
    return uint32_t(20) << 26 | uint32_t(6) << 22 | uint32_t(day) << 17 | uint32_t(hour) << 12 |
           uint32_t(minute) << 6 | uint32_t(second);
}

// The identification of a variant-B logger file, to which records are appended.
inline std::string loggerFileHead() {
    std::string head = "EverMoreV1.01";
    head.resize(16, '\0');
    return head;
}

// One logger record: the time word, then longitude and latitude as degrees and whole minutes
// (a west longitude sets the top bit of the minutes byte).
inline std::string loggerRecord(uint32_t time, int lonDegrees, int lonMinutes, bool west,
                                int latDegrees, int latMinutes) {
    const char record[16] = {char(time),
                             char(time >> 8),
                             char(time >> 16),
                             char(time >> 24),
                             char(lonDegrees),
                             char((west ? 0x80 : 0) | lonMinutes),
                             0,
                             0,
                             char(latDegrees),
                             char(latMinutes),
                             0,
                             0,
                             0,
                             0,
                             0,
                             0};
    return std::string(record, 16);
}

}  // namespace testing_support
