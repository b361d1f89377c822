// GPX 1.0 and 1.1: <gpx><trk><trkseg><trkpt lat=".." lon=".."><time>..</time></trkpt>..., and
// <rte><rtept> the same way. Times are XML date-times, in UTC unless they name an offset.
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "data/calendar.h"
#include "exchange/gps_track.h"
#include "foundation/log.h"

namespace verdimet {

namespace {

// The name without a namespace prefix ("gpx:trkpt" is a trkpt).
std::string_view localName(const pugi::xml_node& node) {
    // The part after the last colon, so the reader matches GPX elements whatever prefix the file
    // binds to their namespace; a name without a colon is returned whole.
    const std::string_view name = node.name();
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Drops spaces, tabs and line ends at both ends; text made only of blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
    const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A finite decimal number; "nan" and "inf", which from_chars takes, are none.
std::optional<double> decimal(std::string_view text) {
    text = trimmed(text);
    // from_chars takes no leading '+', so one is removed here to let "+48.1" read as 48.1.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be the number: "48.1x" gives nothing, and so does an empty
    // attribute, which is what a missing one reads as.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Reads `count` digits at `at` and moves past them.
std::optional<int> digits(std::string_view text, size_t& at, size_t count) {
    // Fails without moving `at` when fewer than `count` characters remain or one of them is no
    // digit, so callers need no rollback.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

bool expect(std::string_view text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// Seconds since 1970 (UTC) of "YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm|-hh:mm]".
std::optional<double> dateTime(std::string_view text) {
    // Worked example: "2020-06-01T10:05:20.5+02:00" gives the seconds of 2020-06-01 00:00 UTC plus
    // 36320.5, less the 7200 of the offset, which is 08:05:20.5 UTC.
    text = trimmed(text);
    size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !expect(text, at, '-')) return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !expect(text, at, '-')) return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!day || !expect(text, at, 'T')) return std::nullopt;
    const auto hour = digits(text, at, 2);
    if (!hour || !expect(text, at, ':')) return std::nullopt;
    const auto minute = digits(text, at, 2);
    if (!minute || !expect(text, at, ':')) return std::nullopt;
    const auto second = digits(text, at, 2);
    if (!second || !isValidDateTime({*year, *month, *day, *hour, *minute, *second}))
        return std::nullopt;
    double fraction = 0;
    // Any number of fraction digits is taken, but at least one must follow the point; they are
    // read as "0.fff", so the fraction stays below one second.
    if (at < text.size() && text[at] == '.') {
        const size_t start = at++;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == start + 1) return std::nullopt;
        fraction = *decimal(std::string("0") + std::string(text.substr(start, at - start)));
    }
    int offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at++] == '-' ? -1 : 1;
        const auto hours = digits(text, at, 2);
        if (!hours || !expect(text, at, ':')) return std::nullopt;
        const auto minutes = digits(text, at, 2);
        if (!minutes || *hours > 14 || *minutes > 59) return std::nullopt;
        offset = sign * (*hours * 3600 + *minutes * 60);
    }
    // Anything left over, such as a second offset or trailing text, makes the whole time
    // unreadable.
    if (at != text.size()) return std::nullopt;
    return double(daysFromCivil(*year, *month, *day)) * 86400 + *hour * 3600 + *minute * 60 +
           *second + fraction - offset;
}

void readPoint(const pugi::xml_node& point, TTrack& track) {
    const auto lat = decimal(point.attribute("lat").value());
    const auto lon = decimal(point.attribute("lon").value());
    // Missing, non-numeric or out-of-range coordinates count the point as malformed before its
    // time is looked at.
    if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) {
        ++track.skipped.malformed;
        return;
    }
    pugi::xml_node time;
    // If there are several <time> children, the last one wins; other children, such as elevation,
    // are ignored.
    for (const pugi::xml_node& child : point.children())
        if (localName(child) == "time") time = child;
    if (!time) {
        ++track.skipped.noTime;
        return;
    }
    const auto seconds = dateTime(time.child_value());
    if (!seconds) {
        ++track.skipped.malformed;
        return;
    }
    track.points.push_back({*seconds, {*lat, *lon}});
}

// The points of a track segment or a route.
void readPoints(const pugi::xml_node& parent, std::string_view pointName, TTrack& track) {
    for (const pugi::xml_node& point : parent.children())
        if (localName(point) == pointName) readPoint(point, track);
}

}  // namespace

TTrack readGpx(const char* bytes, size_t size) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(bytes, size);
    if (!parsed)
        ko::raiseError("readGpx -> the GPX file is no well-formed XML: %s at byte %lld",
                       parsed.description(), static_cast<long long>(parsed.offset));
    // Only the root's direct <trk> and <rte> children are read; its other children, <wpt> among
    // them, add no points.
    const pugi::xml_node root = document.document_element();
    if (localName(root) != "gpx")
        ko::raiseError("readGpx -> the XML file is no GPX file: its root element is <%.40s>",
                       root.name());
    TTrack track;
    track.kind = TGpsFileKind::gpx;
    for (const pugi::xml_node& child : root.children()) {
        if (localName(child) == "trk") {
            for (const pugi::xml_node& segment : child.children())
                if (localName(segment) == "trkseg") readPoints(segment, "trkpt", track);
        } else if (localName(child) == "rte") {
            readPoints(child, "rtept", track);
        }
    }
    // Segments and routes are collected in file order, so the points are sorted, and same-time
    // duplicates dropped, only here.
    sortTrack(track);
    return track;
}

}  // namespace verdimet
