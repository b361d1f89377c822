/*
 * Tests the GPS track readers and the position lookup on inputs built in place: checksummed NMEA
 * sentences, GPX documents of both versions, the first bytes of files, and a short track to
 * interpolate. Helpers turn sentences or GPX text into a buffer and pass it to readNmea or
 * readGpx. Each test then checks the points kept, their times as seconds since 1970 in UTC, and
 * the skip counts by reason. Table-driven cases run under SCOPED_TRACE, so a failure names its
 * case.
 */
#include "exchange/gps_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "data/calendar.h"
#include "exchange/gps_files.h"
#include "support/test_support.h"

using testing_support::errorText;

namespace verdimet {
namespace {

using testing_support::nmeaSentence;

// Seconds since 1970 (UTC) on 1 June 2020.
double june1(int hour, int minute, double second) {
    // daysFromCivil counts days since 1970-01-01, and hours above 23 are allowed, so june1(24, 0,
    // 1) is one second past midnight into 2 June, as the midnight test needs.
    return double(daysFromCivil(2020, 6, 1)) * 86400 + hour * 3600 + minute * 60 + second;
}

// Builds a checksummed RMC sentence at the fixed position 48°12.3456' N, 16°22' W; status "A" and
// date "010620" (ddmmyy, 1 June 2020) are defaults that cases override to make void or impossible
// sentences.
std::string rmc(const std::string& time, const std::string& status = "A",
                const std::string& date = "010620") {
    return nmeaSentence("GPRMC," + time + "," + status + ",4812.3456,N,01622.0000,W,0.1,12.5," +
                        date + ",,,A");
}

// The terminator also follows the last line, and all lines are read as one file; passing "\n"
// makes a file with line feeds only.
TTrack nmea(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return readNmea(text.data(), text.size());
}

TEST(NmeaTest, PositionsOfRmcAndGgaWithTheirChecksumsVerified) {
    // GNRMC shows another talker is accepted; the GSV and proprietary PGRME sentences carry no
    // position.
    const TTrack track = nmea({
        rmc("100000.00"),
        nmeaSentence("GPGGA,100001.5,4812.3456,N,01622.0000,W,1,08,0.9,545.4,M,46.9,M,,"),
        nmeaSentence("GNRMC,100002,A,0130.0000,S,17959.4000,E,0.1,12.5,010620,,,A"),
        nmeaSentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"),
        nmeaSentence("PGRME,15.0,M,45.0,M,25.0,M"),
    });
    EXPECT_EQ(track.kind, TGpsFileKind::nmea);
    ASSERT_EQ(track.points.size(), 3u);
    EXPECT_EQ(track.points[0].time, june1(10, 0, 0));
    // Degrees and minutes: 4812.3456 is 48 + 12.3456 / 60 = 48.20576.
    EXPECT_NEAR(track.points[0].position.latitude, 48.20576, 1e-9);
    // 01622.0000 W is -(16 + 22 / 60) = -16.366666667.
    EXPECT_NEAR(track.points[0].position.longitude, -16.366666667, 1e-9);
    // The GGA keeps its half second and takes its date from the RMC before it.
    EXPECT_EQ(track.points[1].time, june1(10, 0, 1.5));
    // 0130.0000 S is -(1 + 30 / 60) = -1.5, and 17959.4000 E is 179 + 59.4 / 60 = 179.99.
    EXPECT_NEAR(track.points[2].position.latitude, -1.5, 1e-9);
    EXPECT_NEAR(track.points[2].position.longitude, 179.99, 1e-9);
    // Sentences without a position are passed over without being counted under any skip reason.
    EXPECT_EQ(track.skipped.total(), 0u);
}

TEST(NmeaTest, BadSentencesAreSkippedAndCountedByReason) {
    std::string wrongSum = rmc("100003");
    // Flipping the last hex digit between 0 and 1 keeps it a hex digit but makes it disagree with
    // the body.
    wrongSum.back() = wrongSum.back() == '0' ? '1' : '0';
    std::string noSum = rmc("100004");
    // Dropping the three characters "*hh" leaves no checksum at all, which counts as a bad
    // checksum, not as malformed.
    noSum.resize(noSum.size() - 3);
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        size_t points;
        TTrackSkips skipped;
    };
    // Offset 10 in "changed after the checksum" is a digit of the time, so the body stays
    // well-formed and only its stale checksum rejects it. In "GGA without a fix" the fix quality 0
    // is what counts it as noFix, while the RMC before it still gives a point. A GGA before any
    // RMC has no date to take.
    const Case cases[] = {
        {"wrong checksum", {wrongSum}, 0, {.badChecksum = 1}},
        {"no checksum", {noSum}, 0, {.badChecksum = 1}},
        {"changed after the checksum", {rmc("100005").replace(10, 1, "7")}, 0, {.badChecksum = 1}},
        {"void RMC", {rmc("100006", "V")}, 0, {.noFix = 1}},
        {"GGA without a fix",
         {rmc("100007"), nmeaSentence("GPGGA,100008,4812.3456,N,01622.0000,W,0,00,,,M,,M,,")},
         1,
         {.noFix = 1}},
        {"GGA before any RMC",
         {nmeaSentence("GPGGA,095959,4812.3456,N,01622.0000,W,1,08,0.9,545.4,M,46.9,M,,"),
          rmc("100000")},
         1,
         {.noDate = 1}},
        {"impossible date", {rmc("100009", "A", "310220")}, 0, {.malformed = 1}},
        {"impossible time", {rmc("250000")}, 0, {.malformed = 1}},
        {"minutes beyond 60",
         {nmeaSentence("GPRMC,100010,A,4861.0000,N,01622.0000,W,0.1,12.5,010620,,,A")},
         0,
         {.malformed = 1}},
        {"letters in a number",
         {nmeaSentence("GPRMC,100011,A,48x2.3456,N,01622.0000,W,0.1,12.5,010620,,,A")},
         0,
         {.malformed = 1}},
        {"too few fields", {nmeaSentence("GPRMC,100012,A,4812.3456,N")}, 0, {.malformed = 1}},
        {"no sentence at all", {"hello", std::string(300, '$')}, 0, {.malformed = 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is read as a file of its own, so counts never carry over from one case to the
        // next.
        const TTrack track = nmea(c.lines);
        EXPECT_EQ(track.points.size(), c.points);
        EXPECT_EQ(track.skipped.badChecksum, c.skipped.badChecksum);
        EXPECT_EQ(track.skipped.malformed, c.skipped.malformed);
        EXPECT_EQ(track.skipped.noFix, c.skipped.noFix);
        EXPECT_EQ(track.skipped.noDate, c.skipped.noDate);
    }
}

TEST(NmeaTest, GgaAfterMidnightTakesTheNextDayAndLinesMayEndInLineFeedsOnly) {
    // The GGA at 00:00:01 follows an RMC at 23:59:59, so it belongs to 2 June. The last RMC is a
    // second earlier than the first.
    const TTrack track = nmea(
        {rmc("235959"), nmeaSentence("GPGGA,000001,4812.3456,N,01622.0000,W,1,08,0.9,1,M,1,M,,"),
         rmc("235958")},
        "\n");
    ASSERT_EQ(track.points.size(), 3u);  // in time order
    EXPECT_EQ(track.points[0].time, june1(23, 59, 58));
    // The late RMC at 23:59:58 comes first, and the GGA, june1(24, 0, 1), comes last.
    EXPECT_EQ(track.points[2].time, june1(24, 0, 1));
}

std::string gpx(const std::string& version, const std::string& body) {
    // The default namespace follows the version: its path ends in 1/0 for "1.0" and in 1/1 for any
    // other version.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"" + version +
           "\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/" +
           (version == "1.0" ? "1/0" : "1/1") + "\">" + body + "</gpx>";
}

// Writes an element with lat and lon attributes; an empty time leaves out both ele and time,
// giving a point without a time.
std::string point(const char* name, const std::string& lat, const std::string& lon,
                  const std::string& time) {
    std::string text = std::string("<") + name + " lat=\"" + lat + "\" lon=\"" + lon + "\">";
    if (!time.empty()) text += "<ele>100</ele><time>" + time + "</time>";
    return text + "</" + name + ">";
}

TTrack gpxTrack(const std::string& text) {
    return readGpx(text.data(), text.size());
}

TEST(GpxTest, TrackAndRoutePointsOfBothVersions) {
    // The waypoint before the track is given a time so that only its kind keeps it out of the
    // points.
    for (const std::string version : {"1.0", "1.1"}) {
        SCOPED_TRACE(version);
        const TTrack track = gpxTrack(gpx(
            version,
            "<wpt lat=\"1\" lon=\"1\"><time>2020-06-01T09:00:00Z</time></wpt>"
            "<trk><name>walk</name><trkseg>" +
                point("trkpt", "48.20576", "-16.5", "2020-06-01T10:00:00Z") +
                point("trkpt", "48.3", "-16.4", "2020-06-01T12:00:05+02:00") + "</trkseg><trkseg>" +
                point("trkpt", "48.4", "-16.3", "2020-06-01T10:00:10.250Z") +
                point("trkpt", "48.5", "-16.2", "") + "</trkseg></trk><rte>" +
                point("rtept", "-33.9", "151.2", "2020-06-01T10:00:20") +
                point("rtept", "91", "0", "2020-06-01T10:00:30Z") +
                point("rtept", "nan", "0", "2020-06-01T10:00:31Z") +
                point("rtept", "0", "inf", "2020-06-01T10:00:32Z") +
                point("rtept", "-INF", "NaN", "2020-06-01T10:00:33Z") +
                point("rtept", "0", "0", "yesterday") + "</rte>"));
        EXPECT_EQ(track.kind, TGpsFileKind::gpx);
        ASSERT_EQ(track.points.size(), 4u);  // the waypoint is no track point
        // "12:00:05+02:00" is 10:00:05 UTC.
        EXPECT_EQ(track.points[0].time, june1(10, 0, 0));
        EXPECT_NEAR(track.points[0].position.latitude, 48.20576, 1e-12);
        EXPECT_EQ(track.points[1].time, june1(10, 0, 5));
        // The fractional seconds ".250" are kept: 10.25 s.
        EXPECT_EQ(track.points[2].time, june1(10, 0, 10.25));
        EXPECT_EQ(track.points[3].time, june1(10, 0, 20));  // no zone: UTC
        EXPECT_EQ(track.points[3].position.longitude, 151.2);
        // The timeless point is the last one of the second segment.
        EXPECT_EQ(track.skipped.noTime, 1u);
        // latitude 91, three coordinates that are no finite numbers, a time that is none
        EXPECT_EQ(track.skipped.malformed, 5u);
    }
    // Elements with a namespace prefix are the same elements.
    const TTrack prefixed = gpxTrack(
        "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:trk><g:trkseg>"
        "<g:trkpt lat=\"1\" lon=\"2\"><g:time>2020-06-01T10:00:00Z</g:time></g:trkpt>"
        "</g:trkseg></g:trk></g:gpx>");
    EXPECT_EQ(prefixed.points.size(), 1u);
}

TEST(GpxTest, FilesThatAreNoGpxAreRefused) {
    // The XML parser's message and byte offset are passed on after the reader's own prefix.
    EXPECT_EQ(errorText([] { gpxTrack("<?xml version=\"1.0\"?><gpx><trk>"); }),
              "readGpx -> the GPX file is no well-formed XML: Start-end tags mismatch at byte 30");
    // Well-formed XML is still refused when its root element is not gpx.
    EXPECT_EQ(errorText([] { gpxTrack("<?xml version=\"1.0\"?><kml></kml>"); }),
              "readGpx -> the XML file is no GPX file: its root element is <kml>");
}

TEST(GpsFileKindTest, TheContentDecides) {
    struct Case {
        std::string start;
        TGpsFileKind kind;
    };
    // A UTF-8 byte order mark, line breaks and spaces are passed over before the content decides.
    // A "$" alone does not make NMEA, because a binary time word may begin with that byte.
    // Whatever is neither XML nor NMEA, even an empty start, is taken as logger data.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><gpx>", TGpsFileKind::gpx},
        {"\xEF\xBB\xBF\r\n  <gpx version=\"1.1\">", TGpsFileKind::gpx},
        {"$GPRMC,100000,A,", TGpsFileKind::nmea},
        {"\r\n$GNGGA,100000,", TGpsFileKind::nmea},
        {"EverMoreV1.01", TGpsFileKind::logger},
        {std::string("$\x10\x52\x2C\x00\x00\x00", 7), TGpsFileKind::logger},  // a time word
        {"", TGpsFileKind::logger},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectGpsFileKind(c.start.data(), c.start.size()), c.kind) << c.start;
}

TEST(TrackPositionTest, InterpolatedBetweenPointsAtMostTheGapApart) {
    // The points are 60 s, 240 s, 20 s and 10 s apart; the last two lie on either side of the
    // 180th meridian.
    const std::vector<TTrackPoint> points = {
        {100, {10, 20}}, {160, {11, 22}}, {400, {12, 24}}, {420, {0, 179.5}}, {430, {0, -179.5}}};
    struct Case {
        double time, gap;
        TTrackPosition::Status status;
        TGeoPoint position;
    };
    const Case cases[] = {
        {100, 60, TTrackPosition::placed, {10, 20}},    // on a point
        {130, 60, TTrackPosition::placed, {10.5, 21}},  // half-way
        {145, 60, TTrackPosition::placed, {10.75, 21.5}},
        {160, 0, TTrackPosition::placed, {11, 22}},  // on a point, whatever the gap
        {130, 59, TTrackPosition::inGap, {}},        // the points are 60 s apart
        {200, 60, TTrackPosition::inGap, {}},
        {200, 240, TTrackPosition::placed, {11 + 1.0 / 6, 22 + 1.0 / 3}},
        {99, 60, TTrackPosition::beforeTrack, {}},
        {431, 60, TTrackPosition::afterTrack, {}},
        {425, 60, TTrackPosition::placed, {0, 180}},  // across the 180th meridian
        {427.5, 60, TTrackPosition::placed, {0, -179.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + " gap " + std::to_string(c.gap));
        const TTrackPosition at = positionAt(points, c.time, c.gap);
        EXPECT_EQ(at.status, c.status);
        if (c.status != TTrackPosition::placed) continue;
        EXPECT_NEAR(at.position.latitude, c.position.latitude, 1e-9);
        // Magnitude and sign are compared apart. At 427.5 the track is 179.5 + 0.75 = 180.25
        // degrees east, which must come back as -179.75, and 180 must keep a positive sign.
        EXPECT_NEAR(std::fabs(at.position.longitude), std::fabs(c.position.longitude), 1e-9);
        EXPECT_EQ(at.position.longitude < 0, c.position.longitude < 0);
    }
    // An empty track reports afterTrack, not beforeTrack.
    EXPECT_EQ(positionAt({}, 0, 60).status, TTrackPosition::afterTrack);
}

}  // namespace
}  // namespace verdimet
