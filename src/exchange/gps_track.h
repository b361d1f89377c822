// GPS tracks from the files phones and GPS receivers write (GPX, NMEA 0183), and from the GPS
// logger's own files: points with their times, ready to place measurements on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/geo_point.h"

namespace verdimet {

enum class TGpsFileKind { unknown, logger, gpx, nmea };

// What a file holds, judged by its first bytes: XML (GPX), "$" sentences (NMEA), else perhaps
// a logger file (TGPSData::readLogFile decides).
TGpsFileKind detectGpsFileKind(const char* bytes, size_t size);
const char* gpsFileKindName(TGpsFileKind kind);

struct TTrackPoint {
    double time = 0;  // seconds since 1970-01-01 00:00 (UTC, or local for a logger's fixes)
    TGeoPoint position;
};

// Why points or sentences of a file were not used.
struct TTrackSkips {
    size_t badChecksum = 0;  // NMEA sentences whose checksum is missing or wrong
    size_t malformed = 0;    // lines or points that cannot be read
    size_t noFix = 0;        // NMEA: the receiver said it had no valid position
    size_t noDate = 0;       // NMEA GGA before any RMC gave the date
    size_t noTime = 0;       // GPX points without a time

    size_t total() const { return badChecksum + malformed + noFix + noDate + noTime; }
};

struct TTrack {
    TGpsFileKind kind = TGpsFileKind::unknown;
    bool localTime = false;           // times are the computer's local time, not UTC
    std::vector<TTrackPoint> points;  // ascending in time, one per time
    TTrackSkips skipped;
};

// Puts the points in time order and keeps the first of several at the same time.
void sortTrack(TTrack& track);

// GPX 1.0 or 1.1: every track and route point that has a time. Raises for a file that is no
// well-formed XML or whose root is not "gpx".
TTrack readGpx(const char* bytes, size_t size);

// The checksum of an NMEA sentence: the exclusive or of the characters between "$" and "*".
uint8_t nmeaChecksum(std::string_view body);

// NMEA 0183: the positions of RMC and GGA sentences (any talker) whose checksum is right and
// whose receiver had a fix; GGA takes its date from the last RMC before it.
TTrack readNmea(const char* bytes, size_t size);

// Where a track places a moment.
struct TTrackPosition {
    enum Status { placed, beforeTrack, afterTrack, inGap } status = placed;
    TGeoPoint position;  // when placed
};

// The position at `time` interpolated linearly between the points just before and after it,
// when they are at most `gap` seconds apart; a point at exactly that time gives its own.
TTrackPosition positionAt(const std::vector<TTrackPoint>& points, double time, double gap);

}  // namespace verdimet
