/*
 * Tests the measurement value kinds: each kind's title and cell text, the ratios and their results
 * on zero or wrapped inputs, the nitrogen table lookup and its power curve, the ALAI reference
 * interpolation and its time key, BWI export rows, cell painting, and the general settings. Values
 * are built straight from raw readings. Each one is checked through `cellContent()`, `title()`,
 * `paint()` or `writeRow()`. `summary` flattens a cell into a single comparable string.
 */
#include "data/value_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "data/general_settings.h"
#include "foundation/mstream.h"
#include "support/recording_canvas.h"
#include "support/test_support.h"

using testing_support::errorText;

namespace verdimet {
namespace {

// Packs a time stamp for the tests, with seconds 0 and year 2020 unless given.
TPackedTime at(int month, int day, int hour, int minute, int second = 0, int year = 2020) {
    return packTime(TTimeFields{year, month, day, hour, minute, second});
}

// Big figure and labelled readings of a cell, as one line: "big | label=number ...".
std::string summary(const TAnyValue& value) {
    // Only reading, result and split items go into the string, so any other item kind in the cell
    // leaves no trace in the expected texts.
    TCellContent cell = value.cellContent();
    std::string out = cell.bigText();
    for (const TCellItem& item : cell.items)
        if (item.kind == TCellItem::reading || item.kind == TCellItem::result ||
            item.kind == TCellItem::split)
            out += " " + item.label + "=" + item.text;
    return out;
}

// Each row pairs a value with its expected title and `summary` text. For example, QY with Fo
// 500/100 and Fm 2100/100 gives Fo 400 and Fm 2000, so (2000 - 400) / 2000 = 0.80. NDVI 300/900
// gives (300 - 900) / 1200 = -0.5, and PRI 600/400 gives 200 / 1000 = 0.2.
TEST(ValueKindsTest, EachKindsTitleAndCell) {
    TNTable table;
    TNTable::DATA entry;
    entry.ID = 4;
    entry.PlantName = "Maize";
    entry.PartName = "Leaf";
    entry.ResultName = "N content";
    entry.SourceName = "SPAD";
    entry.Koef[0] = 1;
    entry.Koef[1] = 5;
    entry.Koef[2] = 10;
    entry.Koef[3] = 2;
    // The nitrogen value with ID 4 finds this entry. Its title comes from ResultName and its
    // reading label from SourceName.
    table.set(entry);

    const TPackedTime t = at(6, 1, 10, 0);
    struct Case {
        std::shared_ptr<TAnyValue> value;
        const char* title;
        const char* cell;
    };
    // Fm flash equal to its background gives QY 0.00. NDVI 5/-5 has a zero sum and shows inf. OD
    // with flash equal to background, or with level 0, shows nan. OD tag 7 is neither 32 nor 33,
    // so its title is "Error ID".
    const Case cases[] = {
        {std::make_shared<TFoValue>(t, 1200, 200), "Fo", "1000 Backgr=200 Flash=1200"},
        {std::make_shared<TFtValue>(t, 90, 100), "Ft", "-10 Backgr=100 Flash=90"},
        {std::make_shared<TQYValue>(t, 500, 100, 2100, 100), "QY",
         "0.80 Fo Backgr=100 Fo Flash=500 Fm Backgr=100 Fm Flash=2100"},
        {std::make_shared<TQYValue>(t, 500, 100, 100, 100), "QY",
         "0.00 Fo Backgr=100 Fo Flash=500 Fm Backgr=100 Fm Flash=100"},
        {std::make_shared<TNDVIValue>(t, 300, 900), "NDVI", "-0.5000 635 [nm]=300 760 [nm]=900"},
        {std::make_shared<TPRIValue>(t, 600, 400), "PRI", "0.2000 525 [nm]=600 592 [nm]=400"},
        {std::make_shared<TNDVIValue>(t, 5, -5), "NDVI", "inf 635 [nm]=5 760 [nm]=-5"},
        {std::make_shared<T4LEDValue>(t, 1, 2, 3, 4), "MURPI",
         " 565 [nm]=1 660 [nm]=2 635 [nm]=3 760 [nm]=4"},
        {std::make_shared<TODValue>(t, 32, 150, 50, 1000), "OD 680 nm",
         "1.0000 Flash=150 Backg=50 Level=1000"},
        {std::make_shared<TODValue>(t, 33, 50, 50, 1000), "OD 720 nm",
         "nan Flash=50 Backg=50 Level=1000"},
        {std::make_shared<TODValue>(t, 7, 150, 50, 0), "Error ID",
         "nan Flash=150 Backg=50 Level=0"},
        {std::make_shared<TNValue>(t, 4, 10.0f, &table), "N content", "3.00 % SPAD=10.0000 "},
        {std::make_shared<TTemperatureValue>(t, 21.456f),
         "Temperature [\xB0"
         "C]",
         "21.46"},
        {std::make_shared<TVoltageValue>(t, 3.7f), "Voltage [V]", "3.70"},
        {std::make_shared<TGFPValue>(t, -2.0f), "GFP", "-2.00"},
        {std::make_shared<TPARValue>(t, 1320), "PAR [uE]", "1320"},
        {std::make_shared<TALAIValue>(t, 120), "ALAI - ref", " Value=120"},
        {std::make_shared<TBWIValue>(t, 2, 300, 100, 500), "BWI",
         "HIGH bwi=300 Fo=100 Fm=500 Fv=400 Qy=0.80"},
        {std::make_shared<TBWIValue>(t, 0, 1, 2, 3), "BWI", "UNKNOWN bwi=1 Fo=2 Fm=3 Fv=1 Qy=0.33"},
        {std::make_shared<TBWIValue>(t, 1, 1, 2, 0), "BWI", "LOW bwi=1 Fo=2 Fm=0 Fv=-2 Qy=-inf"},
        {std::make_shared<TBWIValue>(t, 3, 1, 2, 3), "BWI", "FAIL bwi=1 Fo=2 Fm=3 Fv=1 Qy=0.33"},
        // 32-bit readings whose differences leave the range wrap as the instrument's do
        {std::make_shared<TFoValue>(t, INT32_MIN, 1), "Fo",
         "2147483647 Backgr=1 Flash=-2147483648"},
        {std::make_shared<TQYValue>(t, INT32_MIN, 1, INT32_MIN, 1), "QY",
         "0.00 Fo Backgr=1 Fo Flash=-2147483648 Fm Backgr=1 Fm Flash=-2147483648"},
        {std::make_shared<TODValue>(t, 32, INT32_MIN, INT32_MAX, 10), "OD 680 nm",
         "1.0000 Flash=-2147483648 Backg=2147483647 Level=10"},
        {std::make_shared<TBWIValue>(t, 1, 0, 1, INT32_MIN), "BWI",
         "LOW bwi=0 Fo=1 Fm=-2147483648 Fv=2147483647 Qy=-1.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value->title(), c.title);
        // The title is streamed so that a failing row shows which kind it was.
        EXPECT_EQ(summary(*c.value), c.cell) << c.title;
    }
}

// The ratios divide without guarding the denominator: PRI 0/0 is nan, and NDVI (5 - -5) / 0 is
// inf.
TEST(ValueKindsTest, ZeroDenominatorsGiveTheDivisionsOwnResult) {
    EXPECT_TRUE(std::isnan(TPRIValue(0, 0, 0).index()));
    EXPECT_TRUE(std::isinf(TNDVIValue(0, 5, -5).index()));
}

// An ID missing from the table and a null table both raise the same error, whether from painting
// or from asking for the title.
TEST(ValueKindsTest, NitrogenWithoutItsTableEntryIsAnError) {
    TNTable table;
    TNValue missing(0, 9, 1.0f, &table);
    TNValue noTable(0, 9, 1.0f, nullptr);
    testing_support::RecordingCanvas canvas;
    EXPECT_EQ(errorText([&] {
                  missing.paint(canvas, {0, 0, 100, 100});
              }),
              "Unknown id for N-Table");
    EXPECT_EQ(errorText([&] { noTable.title(); }), "Unknown id for N-Table");
}

// Integral exponents, negative ones and a negative base included, give exact powers, and 0^0 is 1.
// A negative base with a fractional exponent gives nan.
TEST(ValueKindsTest, PowerRulesOfTheNitrogenCurve) {
    struct Case {
        float base, exponent, result;
    };
    const Case cases[] = {
        {0, 0, 1},      {5, 0, 1},   {0, 2.5f, 0}, {2, 3, 8},
        {2, -2, 0.25f}, {-2, 3, -8}, {4, 0.5f, 2}, {1, 2e9f, 1},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(intPowerOrExp(c.base, c.exponent), c.result) << c.base << "^" << c.exponent;
    EXPECT_TRUE(std::isnan(intPowerOrExp(-4, 0.5f)));
}

TEST(AlaiTest, ReferenceInterpolation) {
    TRefList refs;
    refs.push_back(std::make_unique<TALAIValue>(at(3, 5, 11, 0), 200));
    refs.push_back(std::make_unique<TALAIValue>(at(3, 5, 10, 0), 100));
    // The references were pushed out of time order; sorting puts the earlier one first.
    sortReferences(refs);
    EXPECT_EQ(refs.front()->value, 100);  // 09:00 ... 10:00 listed first

    struct Case {
        TPackedTime time;
        float reference;
    };
    // 10:30 lies halfway between 10:00 (100) and 11:00 (200), giving 150. Times outside the list
    // take the nearest end.
    const Case cases[] = {
        {at(3, 5, 10, 30), 150.0f},           // halfway
        {at(3, 5, 9, 0), 100.0f},             // before the first: the first
        {at(3, 5, 10, 0), 100.0f},            // at the first: nothing earlier, so the first
        {at(3, 5, 12, 0), 200.0f},            // after the last: the last
        {at(3, 5, 10, 15, 0, 1999), 125.0f},  // the year does not count
    };
    for (const auto& c : cases) {
        TALAIValue value(c.time, 300, refs);
        EXPECT_FLOAT_EQ(value.reference, c.reference);
        // ALAI is the value over the interpolated reference, e.g. 300 / 150 = 2.00.
        EXPECT_DOUBLE_EQ(value.alai(), 300.0 / c.reference);
    }

    TRefList none;
    // With no references the reference is 1.0. With one, it is that reference's value whatever the
    // time.
    EXPECT_FLOAT_EQ(TALAIValue(at(3, 5, 10, 30), 300, none).reference, 1.0f);
    TRefList one;
    one.push_back(std::make_unique<TALAIValue>(at(3, 5, 11, 0), 80));
    EXPECT_FLOAT_EQ(TALAIValue(at(1, 1, 0, 0), 300, one).reference, 80.0f);

    TRefList zero;
    zero.push_back(std::make_unique<TALAIValue>(at(3, 5, 11, 0), 0));
    // A zero reference makes ALAI nan here, not an infinity.
    EXPECT_TRUE(std::isnan(TALAIValue(at(3, 5, 11, 0), 3, zero).alai()));
    EXPECT_EQ(summary(TALAIValue(at(3, 5, 10, 30), 300, refs)), "2.00 Value=300 Refer.=150.0");
}

TEST(AlaiTest, LateInTheYearReferencesSecondsApartStillInterpolate) {
    // December keys lie above 2^24, where a float cannot hold every whole second.
    TRefList refs;
    refs.push_back(std::make_unique<TALAIValue>(at(12, 1, 10, 0, 0), 100));
    // The two references are three seconds apart: one second in gives 100 + 300/3 = 200, and two
    // seconds give 300. Keys rounded to float would merge these neighbouring seconds.
    refs.push_back(std::make_unique<TALAIValue>(at(12, 1, 10, 0, 3), 400));
    struct Case {
        TPackedTime time;
        float reference;
    };
    const Case cases[] = {
        {at(12, 1, 10, 0, 1), 200.0f},
        {at(12, 1, 10, 0, 2), 300.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TALAIValue(c.time, 1, refs).reference, c.reference);
}

TEST(AlaiTest, TheKeyUses32DayMonthsAndIgnoresTheYear) {
    // The last second of January 31 still sorts before February 1. The same moment in different
    // years gives equal keys.
    EXPECT_LT(referenceKey(at(1, 31, 23, 59, 59)), referenceKey(at(2, 1, 0, 0)));
    EXPECT_EQ(referenceKey(at(7, 4, 8, 30, 0, 2011)), referenceKey(at(7, 4, 8, 30, 0, 2030)));
}

TEST(BwiTest, ExportRowsFollowTheFlags) {
    TBWIValue value(packTime(TTimeFields{2012, 5, 3, 8, 5, 9}), 2, 300, 100, 500);
    value.description = "plot 4";
    value.gps = "48\xB0 1.0000' N\n17\xB0 2.0000' E";
    struct Case {
        uint8_t flags;
        const char* row;
    };
    // Each field ends in a tab and the row ends in a tab and a newline. The time shows an unpadded
    // hour. Source data is bwi, Fo, Fm and the status word; computed values are Fv and Qy. When
    // both are set, the status moves after the computed values.
    const Case cases[] = {
        {0, "8:05:09  3.5.2012\t\n"},
        {wfSourceData, "8:05:09  3.5.2012\t300\t100\t500\tHIGH\t\n"},
        {wfComputedValues, "8:05:09  3.5.2012\t400\t0.80\t\n"},
        {wfSourceData | wfComputedValues | wfGps | wfDescription,
         "8:05:09  3.5.2012\t48\xB0 1.0000' N 17\xB0 2.0000' E\t300\t100\t500\t400\t0.80\tHIGH\t"
         "plot 4\t\n"},
    };
    for (const auto& c : cases) {
        ko::TMStream stream;
        value.writeRow(stream, c.flags);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.data()), stream.size()), c.row);
    }
    // With no GPS fix, the GPS field reads NA.
    value.gps.clear();
    ko::TMStream noFix;
    value.writeRow(noFix, wfGps);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(noFix.data()), noFix.size()),
              "8:05:09  3.5.2012\tNA\t\n");
}

TEST(PaintTest, BigFigureIsCentredAndLinesFlowDown) {
    testing_support::RecordingCanvas canvas;
    TFoValue(0, 1200, 200).paint(canvas, {0, 0, 100, 200});
    EXPECT_EQ(canvas.drawn(), "1000|Backgr|200|Flash|1200");
    const auto& big = canvas.texts[0];
    EXPECT_EQ(big.fontSize, 16);
    // four characters of 8 pixels centred in 100; band of 18 * 1.3 = 23 from y = 8
    EXPECT_EQ(big.x, 34);
    // The 18-pixel text sits (23 - 18) / 2 = 2 pixels down inside its 23-pixel band.
    EXPECT_EQ(big.y, 8 + (23 - 18) / 2);
    EXPECT_EQ(canvas.texts[1].x, 5);           // labels sit 5 pixels in
    EXPECT_EQ(canvas.texts[1].y, 8 + 23 + 8);  // 8 pixels below the band
    EXPECT_EQ(canvas.texts[2].x, 65);          // readings start at 65 %
    // Successive lines are 13 pixels apart.
    EXPECT_EQ(canvas.texts[3].y, 8 + 23 + 8 + 13);
}

TEST(PaintTest, SwatchAndBottomMargin) {
    TCellContent cell;
    for (int i = 0; i < 10; ++i)
        cell.addResult("r", "1", 1);
    cell.hasSwatch = true;
    cell.swatchColor = 0x00FF00;
    testing_support::RecordingCanvas canvas;
    // Ten results, but the 30-pixel bottom margin leaves room for only the lines starting above
    // 40, i.e. four label and reading pairs.
    paintCell(canvas, {0, 0, 100, 70}, cell, 30);
    EXPECT_EQ(canvas.texts.size(), 2u * 4);  // lines at 0, 13, 26, 39 start above 70 - 30
    ASSERT_EQ(canvas.fills.size(), 1u);
    // The swatch fills a strip one pixel inside the left, right and bottom edges of the 100 x 70
    // cell, and one frame is drawn.
    EXPECT_EQ(canvas.fills[0].first, (ko::TRect{1, 51, 99, 69}));
    EXPECT_EQ(canvas.fills[0].second, 0x00FF00u);
    EXPECT_EQ(canvas.frames.size(), 1u);
}

// An empty store gives the defaults: only add-to-opened on, and a time-out of 1. A time-out of 35
// is held as 20.
TEST(GeneralSettingsTest, DefaultsStoredValuesAndTheTimeOutRange) {
    ko::TMemorySettings store;
    TGeneralSettings settings;
    settings.read(store);
    EXPECT_TRUE(settings.isAddToOpened());
    EXPECT_FALSE(settings.isMemoryErase() || settings.isInverted() || settings.isSingleGraph() ||
                 settings.isGpsVisible() || settings.isSpeedUp() || settings.isOnlyNew());
    EXPECT_EQ(settings.timeOut(), 1);

    settings.inverted = true;
    settings.addToOpened = false;
    settings.onlyNew = true;
    settings.setTimeOut(35);
    EXPECT_EQ(settings.timeOut(), 20);
    settings.write(store);
    TGeneralSettings again;
    again.read(store);
    EXPECT_TRUE(again.isInverted());
    EXPECT_FALSE(again.isAddToOpened());
    EXPECT_TRUE(again.isOnlyNew());
    // The only-new option is stored under the general settings key, in section AfterDownload, name
    // OnlyNew.
    EXPECT_TRUE(store.readBool(ko::kGeneralSettingsKey, "AfterDownload", "OnlyNew", false));
    EXPECT_EQ(again.timeOut(), 20);

    // A copy (a worker's) holds every option.
    settings.memoryErase = settings.speedUp = settings.singleGraph = settings.gpsVisible = true;
    settings.addToLogbook = false;
    // The copy must keep all eight options and the time-out, including the two switched off.
    const TGeneralSettings copy(settings);
    EXPECT_EQ((std::vector<bool>{copy.isMemoryErase(), copy.isOnlyNew(), copy.isSpeedUp(),
                                 copy.isInverted(), copy.isAddToOpened(), copy.isSingleGraph(),
                                 copy.isGpsVisible(), copy.isAddToLogbook()}),
              (std::vector<bool>{true, true, true, true, false, true, true, false}));
    EXPECT_EQ(copy.timeOut(), 20);

    // A stored time-out of -4 under Config/TimeOut is read back as 1.
    store.writeInteger(ko::kSettingsKey, "Config", "TimeOut", -4);
    again.read(store);
    EXPECT_EQ(again.timeOut(), 1);
}

}  // namespace
}  // namespace verdimet
