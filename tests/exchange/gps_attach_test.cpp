/*
 * Attaching GPS positions is tested with records built from one PAR reading per time stamp, walked
 * into values and given GPS tracks whose times are UTC. `twoHoursAhead` turns UTC into the
 * computer's local time by adding two hours. A value whose time lies between two track points less
 * than a minute apart gets the interpolated position. The results count placed values and the
 * reasons for the rest. The positions are also stored as fixes in the record under each value's
 * own stamp. The last test goes through `attachGpsFile`, which picks the reader by a file's
 * content.
 */
#include "exchange/gps_attach.h"

#include <gtest/gtest.h>

#include "data/calendar.h"
#include "data/image_builder.h"
#include "data/record_parts.h"
#include "exchange/gps_files.h"
#include "support/test_support.h"

using testing_support::ImageBuilder;
using testing_support::TempDir;
using testing_support::writeFile;

namespace verdimet {
namespace {

// The instrument's time stamps, as local times on one fixed day.
TPackedTime at(int hour, int minute, int second = 0) {
    return packTime(TTimeFields{2020, 6, 1, hour, minute, second});
}

// The track's time axis: the same day's stamps in seconds, read as UTC.
double seconds(int hour, int minute, int second = 0) {
    return double(stampSeconds(at(hour, minute, second)));
}

// A PAR reading at each time.
ko::TRef<TVerdimetRecord14> recordAt(const std::vector<TPackedTime>& times) {
    // One PAR reading per time, in the given order, so `values()[i]` belongs to `times[i]`.
    ImageBuilder image;
    for (TPackedTime time : times)
        image.time(time).par(100);
    return ko::TRef<TVerdimetRecord14>::adopt(new TVerdimetRecord14(image.bytes));
}

// Points of UTC times; the computer runs two hours ahead of UTC.
TTrack utcTrack(const std::vector<TTrackPoint>& points) {
    TTrack track;
    track.kind = TGpsFileKind::gpx;
    track.points = points;
    return track;
}

TGpsAttachOptions twoHoursAhead() {
    // With this, a track point at 10:00 UTC meets a value stamped 12:00.
    TGpsAttachOptions options;
    options.toLocal = [](double utc) { return utc + 7200; };
    return options;
}

class GpsAttachTest : public ::testing::Test {
  protected:
    // `walkRecord` fills `values()`; `attachTrack` reads their times and writes their `gps` texts.
    std::unique_ptr<TRecordWalk> walkOf(TVerdimetRecord10a* record) {
        auto walk = std::make_unique<TRecordWalk>(record, settings);
        walk->formulas = nullptr;
        walk->walkRecord();
        return walk;
    }
    TGeneralSettings settings;
};

TEST_F(GpsAttachTest, ValuesArePlacedBetweenTheirPointsAndStoredAsTheRecordsFixes) {
    // Local times 12:00:30, 12:01, 12:10, 11:00 and 13:00 become 10:00:30, 10:01, 10:10, 09:00 and
    // 11:00 UTC against a track from 10:00 to 10:30. For example, 10:00:30 lies halfway between
    // 10:00 and 10:01, giving 48.25° = 48° 15'.
    auto record = recordAt({at(12, 0, 30), at(12, 1, 0), at(12, 10, 0), at(11, 0), at(13, 0)});
    TGPSData earlier;
    earlier.insert(testing_support::fixAt(at(12, 1, 0)));    // replaced
    earlier.insert(testing_support::fixAt(at(12, 59, 30)));  // kept: 13:00 keeps its position
    record->gps = earlier;
    auto walk = walkOf(record.get());

    const TTrack track = utcTrack({{seconds(10, 0), {48, 16}},
                                   {seconds(10, 1), {48.5, 16.5}},
                                   {seconds(10, 3), {49, 17}},
                                   {seconds(10, 5), {49, 18}},
                                   {seconds(10, 30), {50, 20}}});
    const auto options = twoHoursAhead();
    const TGpsAttachResult result = attachTrack(*walk, track, options);
    EXPECT_EQ(result.failure, TGpsAttachFailure::none);
    EXPECT_EQ(result.values, 5u);
    // 12:01 lies on a point; 09:00 lies before the track and 11:00 after it.
    EXPECT_EQ(result.positioned, 2u);
    EXPECT_EQ(result.beforeTrack, 1u);
    EXPECT_EQ(result.afterTrack, 1u);
    EXPECT_EQ(result.inGap, 1u);  // 12:10 lies between points 25 minutes apart
    EXPECT_EQ(result.summary(options),
              (std::vector<std::string>{"GPS information added: 2 of 5 values have a position",
                                        "3 values have none: 1 before the track begins, 1 after "
                                        "it ends and 1 between points more than 60 s apart"}));

    // The record's own fixes: one per placed value at its time stamp, and the earlier fix at
    // 12:59:30; whatever reads the saved record finds the same positions.
    const auto& fixes = record->gps.fixes();
    // The fix at 12:01 was replaced by the new one, so three remain rather than four.
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_EQ(fixes[0].time, at(12, 0, 30));
    EXPECT_EQ(positionText(fixes[0]), "48\xB0 15.0000' N\n16\xB0 15.0000' E");
    EXPECT_EQ(fixes[1].time, at(12, 1, 0));
    EXPECT_EQ(positionText(fixes[1]), "48\xB0 30.0000' N\n16\xB0 30.0000' E");
    EXPECT_EQ(fixes[2].time, at(12, 59, 30));
    EXPECT_EQ(walk->values()[0]->gps, positionText(fixes[0]));
    EXPECT_EQ(walk->values()[2]->gps, "");
    // The value at 13:00 is not placed by the track, yet shows the kept fix from 12:59:30.
    EXPECT_EQ(walk->values()[4]->gps, positionText(fixes[2]));
    EXPECT_TRUE(record->modified());
}

TEST_F(GpsAttachTest, TheOffsetMovesTheInstrumentsTimes) {
    auto record = recordAt({at(11, 59, 0)});
    auto walk = walkOf(record.get());
    auto options = twoHoursAhead();
    // 11:59:00 + 90 s = 12:00:30 local = 10:00:30 UTC, halfway between the two points.
    options.offsetSeconds = 90;  // the instrument's clock was a minute and a half slow
    const TTrack track = utcTrack({{seconds(10, 0), {48, 16}}, {seconds(10, 1), {48.5, 16.5}}});
    EXPECT_EQ(attachTrack(*walk, track, options).positioned, 1u);
    EXPECT_EQ(walk->values()[0]->gps, "48\xB0 15.0000' N\n16\xB0 15.0000' E");
    EXPECT_EQ(record->gps.fixes().at(0).time, at(11, 59, 0));  // stored under its own stamp
}

TEST_F(GpsAttachTest, FailuresSayWhyAndChangeNothing) {
    // A format 11 record has no GPS section to store fixes in.
    auto old = ko::TRef<TVerdimetRecord11>::adopt(
        new TVerdimetRecord11(ImageBuilder().time(at(12, 0)).par(1).bytes));
    auto oldWalk = walkOf(old.get());
    const TTrack track = utcTrack({{seconds(10, 0), {48, 16}}});
    EXPECT_EQ(attachTrack(*oldWalk, track, {}).failure, TGpsAttachFailure::noGpsSection);

    auto record = recordAt({at(12, 0)});
    auto walk = walkOf(record.get());
    TTrack nothing = utcTrack({});
    nothing.kind = TGpsFileKind::nmea;
    // The skipped count carries into the summary's second clause.
    nothing.skipped.badChecksum = 3;
    const TGpsAttachResult empty = attachTrack(*walk, nothing, {});
    EXPECT_EQ(empty.failure, TGpsAttachFailure::empty);
    EXPECT_EQ(empty.summary({}).front(),
              "GPS file with information is Empty: holds no position with a time; 3 sentences "
              "skipped: 3 with a missing or wrong checksum");
    // Nothing placed: the record stays as it was.
    const TGpsAttachResult far = attachTrack(*walk, utcTrack({{seconds(1, 0), {1, 1}}}), {});
    // The only point is at 01:00 UTC, far from the value, so nothing is placed and the record
    // keeps its unmodified state.
    EXPECT_EQ(far.positioned, 0u);
    EXPECT_TRUE(record->gps.isEmpty());
    EXPECT_FALSE(record->modified());
}

TEST_F(GpsAttachTest, FilesOfEveryKindByTheirContent) {
    TempDir dir;
    // 10:00:00 and 10:01:00 UTC at 48° 12' N 16° 22' E and 48° 13' N 16° 23' E.
    writeFile("track.gpx",
              "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>"
              "<trkpt lat=\"48.2\" lon=\"16.366666666666667\"><time>2020-06-01T10:00:00Z</time>"
              "</trkpt><trkpt lat=\"48.216666666666667\" lon=\"16.383333333333333\">"
              "<time>2020-06-01T10:01:00Z</time></trkpt></trkseg></trk></gpx>");
    using testing_support::nmeaSentence;
    // The third sentence carries the checksum *00, which the NMEA case counts as one skipped
    // sentence.
    writeFile("track.nmea",
              nmeaSentence("GPRMC,100000,A,4812.0000,N,01622.0000,E,0.0,0.0,010620,,,A") + "\r\n" +
                  nmeaSentence("GPRMC,100100,A,4813.0000,N,01623.0000,E,0.0,0.0,010620,,,A") +
                  "\r\n$GPRMC,100200,A,4813.0000,N,01623.0000,E,0.0,0.0,010620,,,A*00\r\n");
    using testing_support::loggerRecord;
    using testing_support::loggerTime;
    writeFile("gpslog.dat", testing_support::loggerFileHead() +
                                loggerRecord(loggerTime(1, 10, 0, 0), 16, 22, false, 48, 12) +
                                loggerRecord(loggerTime(1, 10, 1, 0), 16, 23, false, 48, 13));
    writeFile("notes.txt", "nothing");

    struct Case {
        std::string file;
        bool loggerAsTrack;
        TGpsAttachFailure failure;
        std::string position;  // of the value at 10:00:30 UTC
        size_t skipped;
    };
    const std::string halfWay = "48\xB0 12.5000' N\n16\xB0 22.5000' E";
    // Every value sits at 10:00:30 UTC, halfway between the two 10:00 and 10:01 positions of each
    // file. Interpolation gives 48° 12.5', while the merged logger file gives the 10:00 fix
    // itself.
    const Case cases[] = {
        {"track.gpx", false, TGpsAttachFailure::none, halfWay, 0},
        {"track.nmea", false, TGpsAttachFailure::none, halfWay, 1},
        // A logger file merged whole: the nearest fix within a minute, as always.
        {"gpslog.dat", false, TGpsAttachFailure::none, "48\xB0 12.0000' N\n16\xB0 22.0000' E", 0},
        {"gpslog.dat", true, TGpsAttachFailure::none, halfWay, 0},
        {"notes.txt", false, TGpsAttachFailure::noFile, "", 0},
        {"missing.gpx", false, TGpsAttachFailure::noFile, "", 0},
    };
    // The logger's reading moves its UTC times by the computer's own offset, not by toLocal.
    const int64_t loggerLocal = stampSeconds(at(10, 0, 30)) + localUtcOffsetHours() * 3600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.loggerAsTrack ? " as a track" : ""));
        const bool logger = c.file == "gpslog.dat";
        // The logger case stamps its value by the local offset so that it still lands at 10:00:30
        // UTC. The others use 12:00:30, which `toLocal` maps to the same UTC time.
        auto record = recordAt({logger ? packTime(fieldsFromSeconds(loggerLocal)) : at(12, 0, 30)});
        auto walk = walkOf(record.get());
        auto options = twoHoursAhead();
        options.loggerAsTrack = c.loggerAsTrack;
        const TGpsAttachResult result = attachGpsFile(*walk, c.file, options);
        EXPECT_EQ(result.failure, c.failure) << result.detail;
        // Checked before the early `continue`, so the failing files must also report no skipped
        // input.
        EXPECT_EQ(result.skipped.total(), c.skipped);
        if (c.failure != TGpsAttachFailure::none) continue;
        EXPECT_EQ(result.positioned, 1u);
        EXPECT_EQ(walk->values()[0]->gps, c.position);
    }
}

}  // namespace
}  // namespace verdimet
