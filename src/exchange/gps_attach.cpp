/*
 * Reads a GPS file whole, recognises its kind from its content, and gives a record's values
 * positions from it. attachGpsFile is the entry point: a logger file is normally merged whole into
 * the record's GPS log by mergeLogger. GPX, NMEA, or a logger file asked to act as a track become
 * a TTrack, which attachTrack interpolates at each value's time. attachTrack moves UTC track times
 * to local time, places each value, and writes back one fix per placed time stamp together with
 * the old fixes at the other stamps. Read errors raise internally and become noFile results;
 * summary turns a result into lines for the user.
 */
#include "exchange/gps_attach.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "data/calendar.h"
#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/mstream.h"

namespace verdimet {

namespace {

std::vector<char> readBytes(const std::string& path) {
    std::error_code error;
    // The size is checked before anything is allocated, so an oversized file is refused unread;
    // kMaxGpsFileBytes >> 20 puts the limit in MiB, 64.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) ko::raiseError("TFStream::open -> Cannot open file '%s'", path.c_str());
    if (size > kMaxGpsFileBytes)
        ko::raiseError(
            "readGpsFile -> '%s' is larger than the %zu MiB a GPS file may have; "
            "split it into shorter tracks",
            path.c_str(), kMaxGpsFileBytes >> 20);
    ko::TFStream in(path, "r");
    std::vector<char> bytes(static_cast<size_t>(size));
    // A short read raises rather than returning a partly filled buffer; the int cast cannot
    // overflow because the size is already capped.
    if (in.read(bytes.data(), int(size)) != int(size))
        ko::raiseError("readGpsFile -> Cannot read file '%s'", path.c_str());
    return bytes;
}

// A logger file's fixes; false when it is none (or holds a date that cannot be).
bool readLogger(std::vector<char>& bytes, TGPSData& log) {
    ko::TMStream in(reinterpret_cast<uint8_t*>(bytes.data()), int(bytes.size()), 0);
    return log.readLogFile(in);
}

// Logger fixes are already in local time, so localTime is set and attachTrack skips the
// conversion; sortTrack orders the fixes and drops repeated times.
TTrack loggerTrack(const TGPSData& log) {
    TTrack track;
    track.kind = TGpsFileKind::logger;
    track.localTime = true;
    for (const TGPSData::DATA& fix : log.fixes())
        track.points.push_back({double(stampSeconds(fix.time)), geoPoint(fix)});
    sortTrack(track);
    return track;
}

// Converts UTC seconds to local wall-clock seconds: the whole seconds go through localtime_r, the
// local date becomes days times 86400 plus the local time of day, and the fraction is added back.
// With the local clock one hour ahead, 0.25 of a second stays 0.25 while the hour rises by one. If
// localtime_r fails, the UTC value is returned as it was.
double systemLocalTime(double utc) {
    const double whole = std::floor(utc);
    const std::time_t t = std::time_t(whole);
    struct tm local {};
    if (!localtime_r(&t, &local)) return utc;
    return double(daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) * 86400 +
           local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + (utc - whole);
}

std::string plural(size_t n, const char* one, const char* many) {
    // plural(1, "point", "points") gives "1 point"; plural(3, ...) gives "3 points".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "a, b and c" of the parts that are not empty.
std::string listed(const std::vector<std::string>& parts) {
    std::string text;
    std::vector<std::string> given;
    for (const std::string& part : parts)
        if (!part.empty()) given.push_back(part);
    // For {"2 x", "", "1 y", "4 z"} this gives "2 x, 1 y and 4 z"; a single part stands alone.
    for (size_t i = 0; i < given.size(); ++i)
        text += (i == 0 ? "" : i + 1 == given.size() ? " and " : ", ") + given[i];
    return text;
}

std::string countIf(size_t n, const char* text) {
    // Empty for zero, so listed leaves that clause out.
    return n ? std::to_string(n) + " " + text : std::string();
}

std::string skippedText(const TTrack& track) {
    const TTrackSkips& s = track.skipped;
    if (!s.total()) return "";
    // NMEA input is counted in sentences, every other kind in points; with total() 4, three bad
    // checksums and one without a fix read "4 sentences skipped: 3 with a missing or wrong
    // checksum and 1 without a fix".
    const char* what = track.kind == TGpsFileKind::nmea ? "sentence" : "point";
    return plural(s.total(), what, track.kind == TGpsFileKind::nmea ? "sentences" : "points") +
           " skipped: " +
           listed({countIf(s.badChecksum, "with a missing or wrong checksum"),
                   countIf(s.malformed, "unreadable"), countIf(s.noFix, "without a fix"),
                   countIf(s.noDate, "without a date (GGA before any RMC)"),
                   countIf(s.noTime, "without a time")});
}

TGpsAttachResult failed(TGpsAttachFailure failure, std::string detail) {
    TGpsAttachResult result;
    result.failure = failure;
    result.detail = std::move(detail);
    return result;
}

TGpsAttachResult mergeLogger(TRecordWalk& walk, const TGPSData& log) {
    TGpsAttachResult result;
    result.kind = TGpsFileKind::logger;
    result.points = log.fixes().size();
    // The whole log goes into the record through attachGps; false means the record's version has
    // no GPS section. interpolated stays false, so summary prints only its first line.
    if (!walk.attachGps(log))
        return failed(TGpsAttachFailure::noGpsSection,
                      "the record is of a version that keeps no GPS positions");
    result.values = walk.values().size();
    // A value counts as positioned when its gps field is not empty after the merge.
    for (const auto& value : walk.values())
        result.positioned += !value->gps.empty();
    return result;
}

const char* const kNoKnownFile =
    "is no GPX, NMEA or GPS logger file, or a logger file with an impossible date";

TTrack trackOf(std::vector<char>& bytes, const std::string& path) {
    // Anything that is neither GPX nor NMEA is tried as a logger file; when that fails too, the
    // file is of no known kind and this raises.
    switch (detectGpsFileKind(bytes.data(), bytes.size())) {
        case TGpsFileKind::gpx:
            return readGpx(bytes.data(), bytes.size());
        case TGpsFileKind::nmea:
            return readNmea(bytes.data(), bytes.size());
        default: {
            TGPSData log;
            if (!readLogger(bytes, log))
                ko::raiseError("readGpsFile -> '%s' %s", path.c_str(), kNoKnownFile);
            return loggerTrack(log);
        }
    }
}

}  // namespace

const char* gpsAttachMessage(TGpsAttachFailure failure) {
    switch (failure) {
        case TGpsAttachFailure::none:
            return "GPS information added";
        case TGpsAttachFailure::noFile:
            return "Can not find file with GPS information";
        case TGpsAttachFailure::empty:
            return "GPS file with information is Empty";
        case TGpsAttachFailure::noGpsSection:
            return "Can not find GPS section";
    }
    return "";
}

TGpsFileKind gpsFileKind(const std::string& path) {
    // Leading white space of a GPX or NMEA file is never this long.
    constexpr size_t kHead = 64 * 1024;
    std::ifstream in(path, std::ios::binary);
    if (!in) return TGpsFileKind::unknown;
    std::vector<char> head(kHead);
    in.read(head.data(), std::streamsize(head.size()));
    const size_t got = size_t(in.gcount());
    // A file that cannot be opened, or that is empty, is unknown here, whereas detectGpsFileKind
    // alone would call empty input a logger file.
    if (got == 0) return TGpsFileKind::unknown;
    return detectGpsFileKind(head.data(), got);
}

TTrack readGpsFile(const std::string& path) {
    std::vector<char> bytes = readBytes(path);
    return trackOf(bytes, path);
}

TGpsAttachResult attachTrack(TRecordWalk& walk, TTrack track, const TGpsAttachOptions& options) {
    // Only a TVerdimetRecord13 holds the GPS log that is replaced below; any other record fails
    // before the track is looked at.
    auto* withGps = dynamic_cast<TVerdimetRecord13*>(&walk.record());
    if (!withGps)
        return failed(TGpsAttachFailure::noGpsSection,
                      "the record is of a version that keeps no GPS positions");
    // Track times that are not local are UTC; they are moved to local time so they compare with
    // the instrument's stamps.
    if (!track.localTime) {
        const auto& toLocal = options.toLocal ? options.toLocal : systemLocalTime;
        for (TTrackPoint& point : track.points)
            point.time = toLocal(point.time);
        sortTrack(track);  // a clock put back in autumn may reorder them
    }
    TGpsAttachResult result;
    result.kind = track.kind;
    result.interpolated = true;
    result.points = track.points.size();
    result.skipped = track.skipped;
    // An empty track fails with the skip reasons appended, e.g. "holds no position with a time; 2
    // points skipped: 2 without a time".
    if (track.points.empty()) {
        result.failure = TGpsAttachFailure::empty;
        const std::string skipped = skippedText(track);
        result.detail = "holds no position with a time" + (skipped.empty() ? "" : "; " + skipped);
        return result;
    }

    // The new fixes, one per time stamp, replace the log's fixes at those stamps.
    TGPSData placed;
    std::set<TPackedTime> stamps;
    result.values = walk.values().size();
    for (const auto& value : walk.values()) {
        // offsetSeconds shifts the value's time before the lookup: with a clock 30 s slow, stamp
        // 100 is looked up at 130.
        const double time = double(stampSeconds(value->time)) + options.offsetSeconds;
        const TTrackPosition at = positionAt(track.points, time, options.gapSeconds);
        switch (at.status) {
            case TTrackPosition::placed:
                ++result.positioned;
                // Values may share a time stamp; each one counts as positioned, but only the first
                // adds a fix, and the position for the same time is the same.
                if (stamps.insert(value->time).second) {
                    TGPSData::DATA fix;
                    fix.time = value->time;
                    setPosition(fix, at.position);
                    placed.insert(fix);
                }
                break;
            case TTrackPosition::beforeTrack:
                ++result.beforeTrack;
                break;
            case TTrackPosition::afterTrack:
                ++result.afterTrack;
                break;
            case TTrackPosition::inGap:
                ++result.inGap;
                break;
        }
    }
    // When no value was placed, the record's log is left as it was.
    if (result.positioned == 0) return result;
    TGPSData log = placed;
    for (const TGPSData::DATA& fix : withGps->gps.fixes())
        if (!stamps.count(fix.time)) log.insert(fix);
    walk.replaceGps(log);
    return result;
}

TGpsAttachResult attachGpsFile(TRecordWalk& walk, const std::string& path,
                               const TGpsAttachOptions& options) {
    TTrack track;
    try {
        std::vector<char> bytes = readBytes(path);
        const TGpsFileKind kind = detectGpsFileKind(bytes.data(), bytes.size());
        // A logger file is merged whole unless loggerAsTrack asks for interpolation; an unreadable
        // log and an empty one give different failures.
        if (kind == TGpsFileKind::logger && !options.loggerAsTrack) {
            TGPSData log;
            if (!readLogger(bytes, log))
                return failed(TGpsAttachFailure::noFile, "'" + path + "' " + kNoKnownFile);
            if (log.isEmpty())
                return failed(TGpsAttachFailure::empty, "'" + path + "' holds no fix");
            return mergeLogger(walk, log);
        }
        track = trackOf(bytes, path);
    } catch (const ko::Exception& e) {
        return failed(TGpsAttachFailure::noFile, e.what());
    }
    TGpsAttachResult result = attachTrack(walk, std::move(track), options);
    // Only the empty failure gets the path in front; attachTrack never sees the path.
    if (result.failure == TGpsAttachFailure::empty)
        result.detail = "'" + path + "' " + result.detail;
    return result;
}

std::vector<std::string> TGpsAttachResult::summary(const TGpsAttachOptions& options) const {
    std::vector<std::string> lines;
    // The first line is the message plus either the detail or "n of m values have a position";
    // failures and whole-log merges stop after it.
    lines.push_back(std::string(gpsAttachMessage(failure)) + ": " +
                    (failure != TGpsAttachFailure::none
                         ? detail
                         : std::to_string(positioned) + " of " + std::to_string(values) +
                               " values have a position"));
    if (failure != TGpsAttachFailure::none || !interpolated) return lines;
    const size_t without = beforeTrack + afterTrack + inGap;
    if (without)
        lines.push_back(plural(without, "value has", "values have") + " none: " +
                        listed({countIf(beforeTrack, "before the track begins"),
                                countIf(afterTrack, "after it ends"),
                                countIf(inGap, ko::formatText("between points more than %g s apart",
                                                              options.gapSeconds)
                                                   .c_str())}));
    // A temporary track carries the kind and skips, so skippedText builds the third line just as
    // it does for an empty track.
    TTrack kinds;
    kinds.kind = kind;
    kinds.skipped = skipped;
    const std::string skippedLine = skippedText(kinds);
    if (!skippedLine.empty()) lines.push_back(skippedLine);
    return lines;
}

}  // namespace verdimet
