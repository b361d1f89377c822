// NMEA 0183 sentences: "$GPRMC,hhmmss.ss,A,ddmm.mmmm,N,dddmm.mmmm,E,speed,course,ddmmyy,...*CS"
// and "$GPGGA,hhmmss.ss,ddmm.mmmm,N,dddmm.mmmm,E,quality,...*CS", CS being the exclusive or of
// every character between "$" and "*" in two hex digits.
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "data/calendar.h"
#include "exchange/gps_track.h"

namespace verdimet {

namespace {

// A sentence is at most 82 characters; a longer line is no sentence.
constexpr size_t kMaxSentence = 120;

// Every comma starts a new field, so empty fields keep their place and the indices of later fields
// hold; a body without a comma gives one field.
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1)
        fields.push_back(text.substr(start, comma - start));
    fields.push_back(text.substr(start));
    return fields;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The body between "$" and "*" when the checksum after it is present and right.
std::optional<std::string_view> checkedBody(std::string_view line) {
    // The last '*' must be followed by exactly two hex digits, in either case, and these must end
    // the line; the body skips the line's first character, the '$' or '!'.
    const size_t star = line.rfind('*');
    if (star == std::string_view::npos || line.size() != star + 3) return std::nullopt;
    const int high = hexDigit(line[star + 1]), low = hexDigit(line[star + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const std::string_view body = line.substr(1, star - 1);
    // The exclusive or of the body must equal the two digits read as one hex byte; the caller
    // counts a mismatch as a bad checksum.
    if (nmeaChecksum(body) != high * 16 + low) return std::nullopt;
    return body;
}

bool allDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

int number(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// A decimal number with an optional fraction ("4807.038"); nothing else.
std::optional<double> decimal(std::string_view text) {
    // The integer part must be one or more digits, so signs, blanks and a leading point are
    // refused before from_chars sees them; digits after the point are checked only when there are
    // any.
    const size_t point = text.find('.');
    if (!allDigits(text.substr(0, point))) return std::nullopt;
    if (point != std::string_view::npos && point + 1 < text.size() &&
        !allDigits(text.substr(point + 1)))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Seconds into the day of "hhmmss" or "hhmmss.sss".
std::optional<double> timeOfDay(std::string_view text) {
    // Worked example: "123519.00" gives 12*3600 + 35*60 + 19.00 = 45319; seconds up to 60.999
    // pass, so a leap second is kept.
    if (text.size() < 6 || !allDigits(text.substr(0, 6))) return std::nullopt;
    const int hour = number(text.substr(0, 2)), minute = number(text.substr(2, 2));
    const auto second = decimal(text.substr(4));
    if (!second || hour > 23 || minute > 59 || *second >= 61) return std::nullopt;
    return hour * 3600 + minute * 60 + *second;
}

// Days since 1970 of "ddmmyy".
std::optional<int64_t> date(std::string_view text) {
    if (text.size() != 6 || !allDigits(text)) return std::nullopt;
    const int day = number(text.substr(0, 2)), month = number(text.substr(2, 2));
    const int yy = number(text.substr(4, 2));
    // Two-digit years below 80 are 20yy and the rest 19yy: "010620" is 1 June 2020.
    const int year = yy < 80 ? 2000 + yy : 1900 + yy;
    if (!isValidDateTime({year, month, day, 0, 0, 0})) return std::nullopt;
    return daysFromCivil(year, month, day);
}

// Signed degrees of "ddmm.mmmm" (latitude, 2 degree digits) or "dddmm.mmmm" (longitude, 3).
std::optional<double> coordinate(std::string_view value, std::string_view hemisphere,
                                 int degreeDigits, char positive, char negative) {
    // Worked example: "4807.038" with "N" and 2 degree digits gives 48 + 7.038/60 = 48.1173, and
    // with "S" it gives -48.1173. Minutes of 60 or more, or a total past 90 or 180, are refused.
    if (value.size() < size_t(degreeDigits) + 2 || hemisphere.size() != 1) return std::nullopt;
    if (!allDigits(value.substr(0, size_t(degreeDigits)))) return std::nullopt;
    const int degrees = number(value.substr(0, size_t(degreeDigits)));
    const auto minutes = decimal(value.substr(size_t(degreeDigits)));
    const int limit = degreeDigits == 2 ? 90 : 180;
    if (!minutes || *minutes >= 60 || degrees + *minutes / 60 > limit) return std::nullopt;
    const double magnitude = degrees + *minutes / 60;
    if (hemisphere[0] == positive) return magnitude;
    if (hemisphere[0] == negative) return -magnitude;
    return std::nullopt;
}

// Latitude, its hemisphere, longitude and its hemisphere sit in four consecutive fields starting
// at `at`; the caller has already checked that there are enough fields.
std::optional<TGeoPoint> position(const std::vector<std::string_view>& f, size_t at) {
    const auto lat = coordinate(f[at], f[at + 1], 2, 'N', 'S');
    const auto lon = coordinate(f[at + 2], f[at + 3], 3, 'E', 'W');
    if (!lat || !lon) return std::nullopt;
    return TGeoPoint{*lat, *lon};
}

// Takes sentences in file order; readNmea takes the track it fills afterwards. The day and time of
// the last good RMC carry over to the GGA sentences that follow it.
class TNmeaReader {
  public:
    void sentence(std::string_view line) {
        const auto body = checkedBody(line);
        if (!body) {
            ++track.skipped.badChecksum;
            return;
        }
        const auto f = splitFields(*body);
        // The talker (GP, GN, GL, GA, ...) does not matter; proprietary "P..." sentences do not
        // end in these three letters.
        const std::string_view type =
            f[0].size() == 5 && f[0][0] != 'P' ? f[0].substr(2) : std::string_view();
        if (type == "RMC")
            rmc(f);
        else if (type == "GGA")
            gga(f);
    }

    TTrack track;

  private:
    // RMC fields: 1 is the time, 2 the status, 3 to 6 the position and 9 the date; fewer than ten
    // fields is malformed.
    void rmc(const std::vector<std::string_view>& f) {
        if (f.size() < 10) {
            ++track.skipped.malformed;
            return;
        }
        if (f[2] != "A") {  // V: the receiver has no fix
            ++track.skipped.noFix;
            return;
        }
        const auto time = timeOfDay(f[1]);
        const auto day = date(f[9]);
        const auto where = position(f, 3);
        if (!time || !day || !where) {
            ++track.skipped.malformed;
            return;
        }
        // Only a complete RMC updates the date that GGA sentences borrow, so a broken RMC leaves
        // the previous day in force.
        lastDay_ = *day;
        lastTime_ = *time;
        add(*day, *time, *where);
    }

    // GGA fields: 1 is the time, 2 to 5 the position and 6 the fix quality; a GGA carries no date.
    void gga(const std::vector<std::string_view>& f) {
        if (f.size() < 7) {
            ++track.skipped.malformed;
            return;
        }
        if (f[6] == "0" || f[6].empty()) {  // quality 0: no fix
            ++track.skipped.noFix;
            return;
        }
        const auto time = timeOfDay(f[1]);
        const auto where = position(f, 2);
        if (!time || !where) {
            ++track.skipped.malformed;
            return;
        }
        // A GGA is checked for form before the missing date, so when both apply it counts as
        // malformed rather than undated.
        if (!lastDay_) {
            ++track.skipped.noDate;
            return;
        }
        // Past midnight since the last RMC: the next day.
        const int64_t day = *lastDay_ + (*time < lastTime_ - 43200 ? 1 : 0);
        add(day, *time, *where);
    }

    void add(int64_t day, double time, const TGeoPoint& where) {
        track.points.push_back({double(day) * 86400 + time, where});
    }

    std::optional<int64_t> lastDay_;
    double lastTime_ = 0;
};

}  // namespace

uint8_t nmeaChecksum(std::string_view body) {
    uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<uint8_t>(c);
    return sum;
}

TTrack readNmea(const char* bytes, size_t size) {
    TNmeaReader reader;
    reader.track.kind = TGpsFileKind::nmea;
    const std::string_view text(bytes, size);
    // Lines end at '\n'; a trailing '\r' or spaces and any leading spaces are stripped, and blank
    // lines are passed over without being counted.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty()) continue;
        // Overlong lines and lines that start with neither '$' nor '!' count as malformed, with no
        // checksum test.
        if (line.size() > kMaxSentence || (line[0] != '$' && line[0] != '!'))
            ++reader.track.skipped.malformed;
        else
            reader.sentence(line);
    }
    // Sentences stay in file order until here; sorting also drops a GGA and an RMC that report the
    // same second, keeping the first.
    sortTrack(reader.track);
    return std::move(reader.track);
}

}  // namespace verdimet
