/*
 * Exercises the GPS log: LoggerFile lays out logger-file bytes in memory and readInto feeds them
 * to readLogFile through a memory stream, with a whole-hour offset from UTC to local time. The
 * other tests build fixes with at and fixAt, using latDegrees as a label so that after sorting the
 * test can tell which fix stands where. They then check time-ordered insertion, that insertAll
 * matches one-by-one insert, matching within a minute, nearest with its tie rule, and save/load,
 * merge and assign with their error texts.
 */
#include "data/gpsdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "data/calendar.h"
#include "data/ntable.h"
#include "foundation/log.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::errorText;

namespace verdimet {
namespace {

// The date defaults to 9 January 2011, the same date the batch helper and the logger tests expect.
TPackedTime at(int hour, int minute, int second, int day = 9, int month = 1, int year = 2011) {
    return packTime(TTimeFields{year, month, day, hour, minute, second});
}

// Only time and latDegrees vary between calls. Latitude minutes, longitude and hemisphere are
// fixed so that the position text and the stored fields can be checked against literals.
TGPSData::DATA fixAt(TPackedTime time, int latDegrees = 48) {
    TGPSData::DATA fix;
    fix.time = time;
    fix.latDegrees = latDegrees;
    fix.latMinutes = 12.5;
    fix.lonDegrees = 17;
    fix.lonMinutes = 3.25;
    fix.lonHemisphere = 'W';
    return fix;
}

// A logger file: optional 16-byte identification, then 16-byte records.
class LoggerFile {
  public:
    // A null id writes no identification block. Otherwise the id is copied into a zero-filled
    // 16-byte block, so a shorter id ends in zero bytes.
    explicit LoggerFile(const char* id) {
        if (id) {
            Bytes block(16, 0);
            std::copy(id, id + std::strlen(id), block.begin());
            add(block);
        }
    }
    // The time word goes low byte first: 0x01020304 is written as 04 03 02 01. Four longitude
    // bytes, four latitude bytes and four 0xEE bytes follow, for 16 bytes in all.
    LoggerFile& record(uint32_t timeWord, Bytes lon = {0, 0, 0, 0}, Bytes lat = {0, 0, 0, 0}) {
        add({uint8_t(timeWord), uint8_t(timeWord >> 8), uint8_t(timeWord >> 16),
             uint8_t(timeWord >> 24)});
        add(lon);
        add(lat);
        add({0xEE, 0xEE, 0xEE, 0xEE});
        return *this;
    }
    // Appends bytes as given, for a record in another layout or a tail shorter than 16 bytes.
    LoggerFile& raw(const Bytes& b) {
        add(b);
        return *this;
    }
    bool readInto(TGPSData& gps, int offsetHours = 0) {
        ko::TMStream stream;
        stream.write(bytes_.data(), int(bytes_.size()));
        // Writing leaves the stream at its end, so it is rewound and the reader starts at the
        // first byte.
        stream.seek(0, 0);
        return gps.readLogFile(stream, offsetHours);
    }

  private:
    void add(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    Bytes bytes_;
};

// A variant-A time word (seconds in steps of four).
uint32_t wordA(int year, int month, int day, int hour, int minute, int second) {
    // Bit layout: year less 2000 from bit 24, month in bits 20–23, day in 15–19, hour in 10–14,
    // minute in 4–9, and second/4 in 0–3. A second of 22 therefore comes back as 20. Month 13
    // still fits in four bits, so the reader, not the encoding, must reject it.
    return uint32_t(year - 2000) << 24 | uint32_t(month) << 20 | uint32_t(day) << 15 |
           uint32_t(hour) << 10 | uint32_t(minute) << 4 | uint32_t(second / 4);
}

TEST(GpsLoggerTest, VariantBDecodesTheTimeWordAndCoordinates) {
    TGPSData gps;
    // The record is given raw because wordA only builds the variant-A layout. The expected date,
    // coordinates and hemispheres are what the reader must make of these sixteen bytes.
    ASSERT_TRUE(LoggerFile("EverMoreV1.01")
                    .raw({0x2B, 0x54, 0x52, 0x2C, 0x0F, 0x9E, 0x04, 0x38, 0x30, 0x05, 0x00, 0x01, 0,
                          0, 0, 0})
                    .readInto(gps));
    ASSERT_EQ(gps.fixes().size(), 1u);
    const auto& fix = gps.fixes()[0];
    TTimeFields t = unpackTime(fix.time);
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({2011, 1, 9, 5, 16, 43}));
    EXPECT_EQ(fix.lonDegrees, 15);
    EXPECT_DOUBLE_EQ(fix.lonMinutes, 30.0456);
    EXPECT_EQ(fix.lonHemisphere, 'W');
    EXPECT_EQ(fix.latDegrees, 48);
    EXPECT_DOUBLE_EQ(fix.latMinutes, 5.0001);
    EXPECT_EQ(fix.latHemisphere, 'N');
}

TEST(GpsLoggerTest, ReadingWritesTheIdentificationAndEachRecordToTheLog) {
    testing_support::TempDir dir;
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    TGPSData gps;
    const bool read = LoggerFile("EverMoreV1.01")
                          .raw({0x2B, 0x54, 0x52, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                          .readInto(gps, 1);
    // The log is detached before the file is read back, and the reader's lines are expected in it
    // by then. With offset 1 the "after" line shows hour 6 where the decoded line shows hour 5.
    ko::logDetach();
    EXPECT_TRUE(read);
    const std::string log = testing_support::readFile("logfile.log");
    EXPECT_NE(log.find("file id is \"EverMoreV1.01\"\n"
                       "index:1  rok:2011  mes:1  den:9  hod:5  min:16  sec:43\n"
                       "2c52542b\n"
                       "after: rok:2011  mes:1  den:9  hod:6  min:16  sec:43\n"),
              std::string::npos)
        << log;
}

TEST(GpsLoggerTest, VariantsAndNonLoggerFiles) {
    struct Case {
        const char* what;
        LoggerFile file;
        bool ok;
        size_t fixes;
    };
    // Without an identification block a 2010 date is accepted and a 2005 one is not. Records after
    // the all-ones word are not read. A failed read can keep the fixes read before the failure: in
    // the February 30 and cut-record cases ok is false but one fix remains. The three-byte tail is
    // read as zeros and gives no date.
    Case cases[] = {
        {"variant A block", LoggerFile("EverMore").record(wordA(2012, 5, 3, 8, 30, 20)), true, 1},
        {"blockless, year 2010",
         LoggerFile(nullptr)
             .record(wordA(2010, 5, 3, 8, 30, 20))
             .record(wordA(2010, 5, 3, 8, 31, 0)),
         true, 2},
        {"blockless, year 2005", LoggerFile(nullptr).record(wordA(2005, 5, 3, 8, 30, 20)), false,
         0},
        {"end marker stops",
         LoggerFile("EverMore")
             .record(wordA(2012, 5, 3, 8, 30, 20))
             .record(0xFFFFFFFF)
             .record(wordA(2012, 5, 3, 9, 0, 0)),
         true, 1},
        {"month 13 is no date", LoggerFile("EverMore").record(wordA(2012, 13, 3, 8, 30, 20)), false,
         0},
        {"February 30 is no date",
         LoggerFile("EverMore")
             .record(wordA(2012, 2, 3, 8, 0, 0))
             .record(wordA(2012, 2, 30, 8, 0, 0)),
         false, 1},
        {"a cut record reads as zeros: no date",
         LoggerFile("EverMore").record(wordA(2012, 5, 3, 8, 30, 20)).raw({1, 2, 3}), false, 1},
        {"empty file", LoggerFile(nullptr), false, 0},
    };
    for (auto& c : cases) {
        // A fresh log for each case, so fix counts do not carry over.
        TGPSData gps;
        EXPECT_EQ(c.file.readInto(gps), c.ok) << c.what;
        EXPECT_EQ(gps.fixes().size(), c.fixes) << c.what;
    }
}

TEST(GpsLoggerTest, UtcBecomesLocalTimeInWholeHoursAcrossMidnight) {
    TGPSData gps;
    // 22:30 on 31 December 2011 plus 2 h is 00:30: day, month and year all roll over.
    ASSERT_TRUE(LoggerFile("EverMore").record(wordA(2011, 12, 31, 22, 30, 0)).readInto(gps, 2));
    TTimeFields t = unpackTime(gps.fixes()[0].time);
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute}),
              std::vector<int>({2012, 1, 1, 0, 30}));
}

TEST(GpsDataTest, InsertKeepsTimeOrder) {
    TGPSData gps;
    gps.insert(fixAt(at(10, 0, 0), 1));
    gps.insert(fixAt(at(9, 0, 0), 2));
    gps.insert(fixAt(at(9, 30, 0), 3));
    gps.insert(fixAt(at(9, 30, 0), 4));
    gps.insert(fixAt(at(8, 0, 0, 10), 5));  // next day: later despite the earlier hour
    std::vector<int> order;
    for (const auto& f : gps.fixes())
        order.push_back(f.latDegrees);
    EXPECT_EQ(order.size(), 5u);
    // Expected order by label: 2 (9:00), then 3 and 4 (both 9:30), then 1 (10:00), then 5 (next
    // day). The two 9:30 fixes are not told apart here; only non-decreasing times are checked.
    EXPECT_EQ(order.front(), 2);
    EXPECT_EQ(order[3], 1);
    EXPECT_EQ(order.back(), 5);
    for (size_t i = 1; i < gps.fixes().size(); ++i)
        EXPECT_LE(stampSeconds(gps.fixes()[i - 1].time), stampSeconds(gps.fixes()[i].time));
}

// Many fixes at once (a logger file, a merge) stand exactly where inserting them one by one
// puts them, equal times included (their order decides which one a value is matched to), in
// every order a file or a second log brings them.
TEST(GpsDataTest, InsertingManyAtOnceGivesTheOrderOfOneByOne) {
    // A fixed seed makes the shuffled case the same on every run.
    std::mt19937 random(5);
    // count fixes numbered from `first`, `ties` to a time, the times `step` s apart from
    // `offset` s after midnight.
    auto batch = [](int count, int ties, int step, int offset, int first) {
        std::vector<TGPSData::DATA> fixes;
        for (int i = 0; i < count; ++i) {
            // i / ties * step groups times: with ties 4 and step 4, fixes 0–3 are at the offset
            // and 4–7 at +4 s. 2000 fixes span about 8000 s, all within 9 January.
            const int64_t seconds = daysFromCivil(2011, 1, 9) * 86400 + offset + i / ties * step;
            fixes.push_back(fixAt(packTime(fieldsFromSeconds(seconds)), first + i));
        }
        return fixes;
    };
    auto reversed = [](std::vector<TGPSData::DATA>& f) { std::reverse(f.begin(), f.end()); };
    auto asIs = [](std::vector<TGPSData::DATA>&) {};
    struct Case {
        const char* what;
        // An offset of 2 puts the log's times (2, 10, 18 …) between new times 0, 4, 8 …. An offset
        // of 0 puts every second new time onto a log time. Log labels start at 100000, apart from
        // new labels 0 upward.
        int existing, existingOffset;  // fixes in the log before, every 8 s
        int count, ties;
        std::function<void(std::vector<TGPSData::DATA>&)> order;
    };
    const Case cases[] = {
        {"in time order", 0, 0, 2000, 1, asIs},
        {"newest first", 0, 0, 2000, 1, reversed},
        {"newest first, four fixes to a time", 0, 0, 2000, 4, reversed},
        {"in time order, four to a time", 0, 0, 2000, 4, asIs},
        {"any order, three to a time", 0, 0, 1500, 3,
         [&](auto& f) { std::shuffle(f.begin(), f.end(), random); }},
        {"between the fixes of a log", 700, 2, 1400, 1, asIs},
        {"onto the times of a log, newest first", 700, 0, 1400, 2, reversed},
        {"one fix", 10, 0, 1, 1, asIs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGPSData oneByOne, atOnce;
        for (const auto& fix : batch(c.existing, 1, 8, c.existingOffset, 100000)) {
            oneByOne.insert(fix);
            atOnce.insert(fix);
        }
        std::vector<TGPSData::DATA> fixes = batch(c.count, c.ties, 4, 0, 0);
        c.order(fixes);
        for (const auto& fix : fixes)
            oneByOne.insert(fix);
        // Comparing labels position by position also checks that fixes with equal times come out
        // in the order that one-by-one insertion gives them.
        atOnce.insertAll(fixes);
        ASSERT_EQ(atOnce.fixes().size(), oneByOne.fixes().size());
        for (size_t i = 0; i < atOnce.fixes().size(); ++i)
            ASSERT_EQ(atOnce.fixes()[i].latDegrees, oneByOne.fixes()[i].latDegrees) << "at " << i;
    }
}

TEST(GpsDataTest, AMatchLiesWithinAMinute) {
    TGPSData gps;
    // The text is two lines, latitude then longitude, each with degrees, minutes to four decimals
    // and hemisphere.
    EXPECT_EQ(gps.positionText(at(10, 0, 30)), "");  // empty log: no position
    gps.insert(fixAt(at(10, 0, 0)));
    EXPECT_EQ(gps.positionText(at(10, 0, 30)), "48\xB0 12.5000' N\n17\xB0 3.2500' W");
    EXPECT_EQ(gps.positionText(at(10, 0, 59)), "48\xB0 12.5000' N\n17\xB0 3.2500' W");
    // A fix matches up to 59 s either side; 60 s apart gives no match, and 9:59:01 (59 s earlier)
    // still matches.
    EXPECT_EQ(gps.positionText(at(10, 1, 0)), "");  // exactly 60 s
    EXPECT_EQ(gps.positionText(at(9, 59, 1)), "48\xB0 12.5000' N\n17\xB0 3.2500' W");

    TGPSData later;
    later.insert(fixAt(at(10, 1, 30)));
    // This fix is exactly 60 s after the asked time, so the bound is exclusive on the later side
    // too.
    EXPECT_EQ(later.positionText(at(10, 0, 30)), "");
}

TEST(GpsDataTest, NearestPicksTheCloserAndTheEarlierOnATie) {
    TGPSData gps;
    for (int minute : {0, 10, 20, 30})
        gps.insert(fixAt(at(10, minute, 0), minute));
    // Labels are the minutes. At 10:14 the fix 4 min away wins over the one 6 min away. At 10:15
    // both are 5 min away and the earlier one (10) wins. Times before the first fix or after the
    // last give the first or last fix.
    EXPECT_EQ(gps.nearest(at(10, 14, 0)).latDegrees, 10);
    EXPECT_EQ(gps.nearest(at(10, 16, 0)).latDegrees, 20);
    EXPECT_EQ(gps.nearest(at(10, 15, 0)).latDegrees, 10);
    EXPECT_EQ(gps.nearest(at(9, 0, 0)).latDegrees, 0);
    EXPECT_EQ(gps.nearest(at(11, 0, 0)).latDegrees, 30);
}

TEST(GpsDataTest, StoredFormMergeAndAssign) {
    TGPSData gps;
    gps.insert(fixAt(at(10, 0, 0), 1));
    gps.insert(fixAt(at(11, 0, 0), 2));
    ko::TMStream stream;
    gps.save(stream);
    // The expected size is a 4-byte count followed by 30 bytes per fix.
    EXPECT_EQ(stream.size(), 4 + 2 * 30);
    stream.seek(0, 0);
    TGPSData loaded;
    loaded.load(stream);
    ASSERT_EQ(loaded.fixes().size(), 2u);
    EXPECT_EQ(loaded.fixes()[1].time, at(11, 0, 0));
    EXPECT_EQ(loaded.fixes()[1].lonHemisphere, 'W');
    EXPECT_DOUBLE_EQ(loaded.fixes()[1].lonMinutes, 3.25);

    TGPSData other;
    other.insert(fixAt(at(10, 30, 0), 3));
    loaded.merge(other);
    // 10:30 falls between 10:00 and 11:00, so the merged fix takes index 1.
    EXPECT_EQ(loaded.fixes()[1].latDegrees, 3);
    loaded.merge(loaded);  // merging a log into itself doubles it safely
    // Three fixes merged with themselves give six.
    EXPECT_EQ(loaded.fixes().size(), 6u);

    TGPSData copy;
    copy.assign(&gps);
    EXPECT_EQ(copy.fixes().size(), 2u);
    // A null source empties the log, and a source of another type raises the error quoted next.
    copy.assign(nullptr);
    EXPECT_TRUE(copy.isEmpty());
    TNTable table;
    EXPECT_EQ(errorText([&] { copy.assign(&table); }),
              "TGPSData::assign -> expected TGPSData got TNTable");

    ko::TMStream corrupt;
    corrupt.writeInt(1000000);
    corrupt.seek(0, 0);
    // The stored length is checked against the bytes left in the stream before anything is read.
    EXPECT_EQ(errorText([&] { copy.load(corrupt); }),
              "TGPSData::load -> stored length 1000000 exceeds the 0 bytes left");
}

}  // namespace
}  // namespace verdimet
