/*
 * Recognises a GPS file's kind from its first bytes and interpolates positions along a time-sorted
 * track. detectGpsFileKind skips a UTF-8 byte order mark and leading white space, then looks for
 * XML or an NMEA sentence start, and treats everything else as a logger file. positionAt needs
 * points sorted by time with unique times, which sortTrack establishes.
 */
#include "exchange/gps_track.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace verdimet {

namespace {

bool startsWith(const char* bytes, size_t size, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return size >= n && std::memcmp(bytes, prefix, n) == 0;
}

// "$GPRMC," and the like: a sentence start of five letters or digits and a comma.
bool looksLikeSentence(const char* bytes, size_t size) {
    // Bytes 1 to 5 must be letters or digits and byte 6 a comma, as in "$GPRMC,".
    if (size < 7 || (bytes[0] != '$' && bytes[0] != '!')) return false;
    for (size_t i = 1; i < 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(bytes[i]))) return false;
    return bytes[6] == ',';
}

}  // namespace

TGpsFileKind detectGpsFileKind(const char* bytes, size_t size) {
    size_t at = startsWith(bytes, size, "\xEF\xBB\xBF") ? 3 : 0;  // a UTF-8 byte order mark
    while (at < size && std::isspace(static_cast<unsigned char>(bytes[at])))
        ++at;
    const char* text = bytes + at;
    const size_t rest = size - at;
    if (startsWith(text, rest, "<?xml") || startsWith(text, rest, "<gpx")) return TGpsFileKind::gpx;
    if (looksLikeSentence(text, rest)) return TGpsFileKind::nmea;
    // Nothing marks a logger file, so any other content, even empty input, counts as one; reading
    // it decides later whether it really is.
    return TGpsFileKind::logger;
}

const char* gpsFileKindName(TGpsFileKind kind) {
    switch (kind) {
        case TGpsFileKind::logger:
            return "GPS logger file";
        case TGpsFileKind::gpx:
            return "GPX file";
        case TGpsFileKind::nmea:
            return "NMEA file";
        case TGpsFileKind::unknown:
            break;
    }
    return "unknown file";
}

void sortTrack(TTrack& track) {
    auto& points = track.points;
    // stable_sort keeps points with equal times in input order, so unique then keeps the first of
    // them.
    std::stable_sort(points.begin(), points.end(),
                     [](const TTrackPoint& a, const TTrackPoint& b) { return a.time < b.time; });
    points.erase(
        std::unique(points.begin(), points.end(),
                    [](const TTrackPoint& a, const TTrackPoint& b) { return a.time == b.time; }),
        points.end());
}

TTrackPosition positionAt(const std::vector<TTrackPoint>& points, double time, double gap) {
    const auto after =
        std::lower_bound(points.begin(), points.end(), time,
                         [](const TTrackPoint& point, double t) { return point.time < t; });
    // lower_bound finds the first point at or after time; an exact match is placed even at either
    // end of the track.
    if (after == points.end()) return {TTrackPosition::afterTrack, {}};
    if (after->time == time) return {TTrackPosition::placed, after->position};
    if (after == points.begin()) return {TTrackPosition::beforeTrack, {}};
    const TTrackPoint& a = *(after - 1);
    const TTrackPoint& b = *after;
    // Points at 100 and 200 with a gap of 60 leave time 150 inGap.
    if (b.time - a.time > gap) return {TTrackPosition::inGap, {}};

    const double f = (time - a.time) / (b.time - a.time);
    double lonB = b.position.longitude;
    // Across the 180th meridian the short way round is the one travelled.
    if (lonB - a.position.longitude > 180) lonB -= 360;
    if (a.position.longitude - lonB > 180) lonB += 360;
    TGeoPoint p;
    p.latitude = a.position.latitude + f * (b.position.latitude - a.position.latitude);
    p.longitude = a.position.longitude + f * (lonB - a.position.longitude);
    if (p.longitude > 180) p.longitude -= 360;
    if (p.longitude < -180) p.longitude += 360;
    return {TTrackPosition::placed, p};
}

}  // namespace verdimet
