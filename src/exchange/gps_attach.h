// Giving a record's values positions from a GPS file of any kind: the GPS logger's own files,
// merged whole as the program always has, or a track (GPX, NMEA, or a logger file when asked)
// interpolated at each value's time. Either way the positions become the record's own GPS
// fixes, so every version of the program shows them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/record_walk.h"
#include "exchange/gps_track.h"

namespace verdimet {

struct TGpsAttachOptions {
    // Added to the instrument's times before they are matched: the seconds its clock was slow.
    double offsetSeconds = 0;
    // The longest time between two points that a value may be placed between.
    double gapSeconds = 60;
    // A logger file's fixes are interpolated as a track too, instead of merged whole.
    bool loggerAsTrack = false;
    // UTC seconds to the computer's local time (the instrument's clock); empty: the system's.
    std::function<double(double utcSeconds)> toLocal;
};

enum class TGpsAttachFailure {
    none,
    noFile,       // missing, unreadable, too large, or not a GPS file of a known kind
    empty,        // the file holds no usable position
    noGpsSection  // the record keeps no GPS log
};

// The message the program shows for a failure ("Can not find file with GPS information", ...).
const char* gpsAttachMessage(TGpsAttachFailure failure);

struct TGpsAttachResult {
    TGpsAttachFailure failure = TGpsAttachFailure::none;
    std::string detail;  // why, for a failure
    TGpsFileKind kind = TGpsFileKind::unknown;
    bool interpolated = false;  // false: a logger file merged whole
    size_t points = 0;          // usable points or fixes of the file
    TTrackSkips skipped;        // what the file held that could not be used
    size_t values = 0;
    size_t positioned = 0;
    // Values without a position, interpolating: before the first point, after the last, or
    // between two points further apart than the gap.
    size_t beforeTrack = 0, afterTrack = 0, inGap = 0;

    // What happened, in lines for the user.
    std::vector<std::string> summary(const TGpsAttachOptions& options) const;
};

// Files larger than this are no GPS file of a day in the field.
constexpr size_t kMaxGpsFileBytes = 64 * 1024 * 1024;

// The kind of the GPS file at path, judged by its first bytes as attaching it would; unknown
// when it cannot be read. For the program to ask how a track is matched before it attaches one.
TGpsFileKind gpsFileKind(const std::string& path);

// Reads a GPS file of any kind, recognised by its content; a logger file's fixes come in the
// computer's local time. Raises when the file cannot be read or is of no known kind.
TTrack readGpsFile(const std::string& path);

// Places the values on the track. Values the track does not place keep what they had.
TGpsAttachResult attachTrack(TRecordWalk& walk, TTrack track, const TGpsAttachOptions& options);

// Reads the file and attaches it: the one call of "Attach GPS File" and of attach-gps.
TGpsAttachResult attachGpsFile(TRecordWalk& walk, const std::string& path,
                               const TGpsAttachOptions& options = {});

}  // namespace verdimet
