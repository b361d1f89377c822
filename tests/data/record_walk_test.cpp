/*
 * Tests TRecordWalk, which goes through a record's memory image entry by entry and turns it into
 * values for a grid and plans for graphs. Each test builds an image with ImageBuilder, wraps it in
 * a record, and runs walkRecord through walkOf. The hooks that walkOf installs note the events and
 * graph plans the view would receive, and the checks then read values(), droppedValues() and
 * graphPages(). Later calls such as addData, attachGps, setDescription and columnText need a walk
 * that has already run walkRecord. Several tests clear the noted events between steps so that only
 * the later call's events are compared.
 */
#include "data/record_walk.h"

#include <gtest/gtest.h>

#include "data/formula_list.h"
#include "data/image_builder.h"
#include "data/one_protocol_config.h"
#include "data/record_parts.h"
#include "foundation/fstream.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::errorText;
using testing_support::ImageBuilder;
using testing_support::readFile;
using testing_support::seriesProgram;
using testing_support::TempDir;
using testing_support::writeOneProtocolConfig;

namespace verdimet {
namespace {

// Every time in these tests falls on the same day, so the cases differ only in clock time;
// packTime turns the fields into the packed value that the walk stamps on each value.
TPackedTime at(int hour, int minute, int second = 0) {
    return packTime(TTimeFields{2020, 6, 1, hour, minute, second});
}

// One 32-bit sample block of a tag-13 series.
Bytes sample(int value) {
    // Only the low 16 bits of value reach the block, high byte first, and the two leading bytes
    // stay zero, so sample(5) gives {0, 0, 0, 5} and the walk decodes it back to 5.
    return {0, 0, uint8_t(value >> 8), uint8_t(value)};
}

// A series of one sample, three times: each command takes one block.
const Bytes kThreeSeries = {13, 0, 0, 0, 10, 0, 1, 0, 0,  13, 0, 0, 0, 10,
                            0,  1, 0, 0, 13, 0, 0, 0, 10, 0,  1, 0, 0};

// Wraps a copy of the builder's bytes in a new record, and adopt takes over the new object's
// reference so the TRef is its only owner. TVerdimetRecord14 is the default; tests pass
// TVerdimetRecord12 when they need a record without a GPS log.
template <class Record = TVerdimetRecord14>
ko::TRef<Record> recordOf(const ImageBuilder& image) {
    return ko::TRef<Record>::adopt(new Record(image.bytes));
}

using testing_support::fixAt;
// The text a value shows for a fix made by fixAt: degrees with a 0xB0 degree sign, minutes with
// four decimals, and latitude and longitude on separate lines.
const char* const kFixText = "48\xB0 12.3456' N\n16\xB0 22.0000' W";

// Fixture holding the walk's settings and the event and plan lists that the hooks fill. Tests
// change settings before calling walkOf, because the walk is built with them.
class RecordWalkTest : public ::testing::Test {
  protected:
    // A walk whose hooks note what the view would be told; without formulas unless given.
    std::unique_ptr<TRecordWalk> walkOf(TVerdimetRecord10a* record) {
        auto walk = std::make_unique<TRecordWalk>(record, settings);
        // Clearing the formulas hook keeps these tests free of any formula library. Tests that
        // need formulas set their own hook or build the walk directly.
        walk->formulas = nullptr;
        walk->onWalkStart = [this] { events.push_back("start"); };
        walk->onWalkEnd = [this] { events.push_back("end"); };
        // The hook captures the raw walk pointer, which stays valid because the walk owns the
        // hook. Each added value is noted as its index and the id text that columnText gives for
        // it, for example "1 SERIES".
        walk->onValueAdded = [this, w = walk.get()](TAnyValue& v) {
            events.push_back(std::to_string(v.index) + " " + w->columnText(v).id);
        };
        // Each graph plan is kept whole so that tests can check its legend, page, series, colour
        // and scale.
        walk->onGraph = [this](TMeasureValue&, const TGraphPlan& plan) { plans.push_back(plan); };
        return walk;
    }

    TempDir dir;  // the parser leaves "error-data.bin" where it runs
    TGeneralSettings settings;
    std::vector<std::string> events;
    std::vector<TGraphPlan> plans;
};

TEST_F(RecordWalkTest, AProtocolCollectsItsBlocksUntilTheNextEntryOrTheEnd) {
    // Three data blocks follow one protocol, and each case adds a different ending to see what
    // closes the measurement.
    const auto measured = ImageBuilder()
                              .time(10, 0)
                              .protocol("SERIES", kThreeSeries)
                              .data(13, sample(5))
                              .data(13, sample(6))
                              .data(13, sample(7));
    struct Case {
        const char* what;
        ImageBuilder image;
        std::vector<std::string> events;
    };
    // A time stamp followed by Fo, or a PAR value, becomes value 2 after the series; with nothing
    // after the blocks, only the series is reported.
    const Case cases[] = {
        {"a time stamp completes it",
         ImageBuilder(measured).time(10, 5).fo(1200, 200),
         {"start", "1 SERIES", "2 Fo", "end"}},
        {"a value completes it",
         ImageBuilder(measured).par(3),
         {"start", "1 SERIES", "2 PAR [uE]", "end"}},
        {"the end completes it", measured, {"start", "1 SERIES", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        auto record = recordOf(c.image);
        auto walk = walkOf(record.get());
        walk->walkRecord();
        EXPECT_EQ(events, c.events);
        auto* value = dynamic_cast<TMeasureValue*>(walk->values().at(0).get());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->samples, (std::vector<int32_t>{5, 6, 7}));  // from all three blocks
        EXPECT_TRUE(value->blocks.empty());  // decoded and given back: the record holds them
        // The measurement takes the 10:00 stamp from before its protocol, not the 10:05 stamp that
        // follows it in the first case.
        EXPECT_EQ(value->time, at(10, 0));
    }
}

TEST_F(RecordWalkTest, EveryEntryMakesItsKindStampedWithTheLastTime) {
    struct Case {
        ImageBuilder entry;
        const char* className;
        const char* title;
    };
    const Case cases[] = {
        {ImageBuilder().fo(1200, 200), "TFoValue", "Fo"},
        {ImageBuilder().pair16(4, 90, 10), "TFtValue", "Ft"},
        {ImageBuilder().four16(2, 500, 100, 2100, 100), "TQYValue", "QY"},
        {ImageBuilder().pair16(16, 600, 400), "TPRIValue", "PRI"},
        {ImageBuilder().pair16(17, 300, 900), "TNDVIValue", "NDVI"},
        {ImageBuilder().four16(19, 1, 2, 3, 4), "T4LEDValue", "MURPI"},
        {ImageBuilder().od(33, 50, 50, 1000), "TODValue", "OD 720 nm"},
        {ImageBuilder().floatEntry(48, 21.5f), "TTemperatureValue",
         "Temperature [\xB0"
         "C]"},
        {ImageBuilder().floatEntry(49, 3.7f), "TVoltageValue", "Voltage [V]"},
        {ImageBuilder().gfp(12), "TGFPValue", "GFP"},
        {ImageBuilder().par(1320), "TPARValue", "PAR [uE]"},
        {ImageBuilder().alai(22, 100), "TALAIValue", "ALAI - ref"},
        {ImageBuilder().alai(21, 100), "TALAIValue", "ALAI"},
        {ImageBuilder().bwi(2, 300, 100, 500), "TBWIValue", "BWI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Each entry follows two time stamps, 9:00 then 10:30, so an expected stamp of 10:30 shows
        // that the value takes the latest stamp.
        ImageBuilder image = ImageBuilder().time(9, 0).time(10, 30);
        // The cases hold only the entry, so its bytes are spliced after the stamps by hand.
        image.bytes.insert(image.bytes.end(), c.entry.bytes.begin(), c.entry.bytes.end());
        auto record = recordOf(image);
        auto walk = walkOf(record.get());
        walk->walkRecord();
        ASSERT_EQ(walk->values().size(), 1u);
        const TAnyValue& value = *walk->values()[0];
        EXPECT_EQ(ko::className(typeid(value)), c.className);
        EXPECT_EQ(value.title(), c.title);
        EXPECT_EQ(value.time, at(10, 30));
        // The walk numbers values from 1, because index 0 belongs to the title column, as
        // setDescription(0) shows in a later test.
        EXPECT_EQ(value.index, 1);
    }
}

TEST_F(RecordWalkTest, AlaiMeasurementsUseTheRecordsReferences) {
    // References at 10:00 (100) and 11:00 (200) bracket the measurement at 10:30, which lies
    // halfway between them, and the expected reference is 150. The measurement is the third value,
    // so it is read at(2).
    auto record = recordOf(
        ImageBuilder().time(10, 0).alai(22, 100).time(11, 0).alai(22, 200).time(10, 30).alai(21,
                                                                                             300));
    auto walk = walkOf(record.get());
    walk->walkRecord();
    auto* measurement = dynamic_cast<TALAIValue*>(walk->values().at(2).get());
    ASSERT_NE(measurement, nullptr);
    EXPECT_FLOAT_EQ(measurement->reference, 150.0f);
}

TEST_F(RecordWalkTest, DataBeforeAnyProtocolFailsTheOpeningButNotAMerge) {
    // A data block with no protocol before it makes the walk of this record alone raise the error.
    const auto faulty = ImageBuilder().time(10, 0).fo(500, 100).data(8, {0, 1});
    auto record = recordOf(faulty);
    EXPECT_EQ(errorText([&] { walkOf(record.get())->walkRecord(); }),
              "TVerdimetForm10::onData  -> unexpected id ID_DATA");

    const auto first = ImageBuilder().time(9, 0).par(7);
    auto open = recordOf(first);
    // The flag is cleared so that modified() afterwards shows the merge itself set it.
    open->setModified(false);
    auto walk = walkOf(open.get());
    walk->walkRecord();
    // Only the events raised by addData are compared.
    events.clear();
    // The log is open around addData alone, so the file holds just the merge's handling of the
    // fault.
    ko::logOpen("logfile.log");
    const auto result = walk->addData(record.get());
    ko::logDetach();
    // addData catches the parse error, logs it and still reports that the data was taken, so the
    // view can keep what was read before the fault.
    EXPECT_EQ(result, TRecordWalk::TAddResult::takenWithError);
    // The view still learns that the walk is over, to give the grid its final width.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "2 Fo", "end"}));
    // The handler's line, then what it caught.
    EXPECT_NE(readFile("logfile.log")
                  .find("Error -> TVerdimetForm10a::addData parseData\nTRecordWalk::addData -> "
                        "TVerdimetForm10::onData  -> unexpected id ID_DATA\n"),
              std::string::npos);
    // The merge happened and the value before the fault stays.
    EXPECT_EQ(open->length(), int(first.bytes.size() + faulty.bytes.size()));
    EXPECT_TRUE(open->modified());
    ASSERT_EQ(walk->values().size(), 2u);
    EXPECT_EQ(walk->values()[1]->title(), "Fo");
}

TEST_F(RecordWalkTest, ConsecutiveProtocolsChainIntoOneMeasurement) {
    auto record = recordOf(ImageBuilder()
                               .time(10, 0)
                               .protocol("FIRST", seriesProgram(1))
                               .data(13, sample(4))
                               .protocol("SECOND", seriesProgram(1))
                               .data(13, sample(9))
                               .time(10, 1)
                               .fo(2, 1));
    auto walk = walkOf(record.get());
    walk->walkRecord();
    // Two protocols with no stamp or value between them give one reported value. It is named after
    // the last protocol and links to the first through previous.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "1 SECOND", "2 Fo", "end"}));
    auto* value = dynamic_cast<TMeasureValue*>(walk->values()[0].get());
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value->previous, nullptr);
    EXPECT_EQ(value->previous->title(), "FIRST");
    EXPECT_EQ(value->previous->samples, std::vector<int32_t>{4});
    EXPECT_EQ(value->samples, std::vector<int32_t>{9});
    // The whole chain keeps the 10:00 stamp from before its first protocol.
    EXPECT_EQ(value->time, at(10, 0));
}

TEST_F(RecordWalkTest, AFailedMeasurementIsLeftOutAndTheNextValueTakesItsColumn) {
    const auto image = ImageBuilder()
                           .time(10, 0)
                           .protocol("SERIES", seriesProgram(1))
                           .data(13, sample(1))
                           .time(10, 1)
                           .fo(9, 1);
    const auto badProgram =
        ImageBuilder().time(10, 0).protocol("BAD", {11}).data(13, sample(1)).time(10, 1).fo(9, 1);
    struct Case {
        const char* what;
        ImageBuilder image;
        bool failFormulas, failGraph;
        std::string error;
    };
    // Each case breaks the measurement in a different place: while parsing, in the formulas hook,
    // or in the graph hook. The walk must catch all three and go on.
    const Case cases[] = {
        {"an unknown protocol command", badProgram, false, false,
         "TProtocolParser::next() -> unknown CMD 11"},
        {"a formula look-up that fails", image, true, false, "no formulas"},
        {"a graph that cannot be drawn", image, false, true, "no chart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        auto record = recordOf(c.image);
        auto walk = walkOf(record.get());
        if (c.failFormulas)
            walk->formulas = [](TMeasureValue&, TMeasureValue::TFormulaQueue&) {
                ko::raiseError("no formulas");
            };
        if (c.failGraph)
            walk->onGraph = [](TMeasureValue&, const TGraphPlan&) {
                // A standard exception rather than ko::raiseError, so the walk is shown to catch
                // both kinds.
                throw std::runtime_error("no chart");
            };
        walk->walkRecord();
        // The dropped measurement gets no number, so Fo becomes value 1.
        EXPECT_EQ(events, (std::vector<std::string>{"start", "1 Fo", "end"}));
        ASSERT_EQ(walk->droppedValues().size(), 1u);
        EXPECT_EQ(walk->droppedValues()[0].time, at(10, 0));
        // Only the start of the kept error is compared, since the text may carry more after it.
        EXPECT_EQ(walk->droppedValues()[0].error.substr(0, c.error.size()), c.error);
    }
}

TEST_F(RecordWalkTest, AWalkLogsItsCount) {
    // Fo and PAR fall under 10:00 and GFP under 10:01, and the count in the log is over all three
    // values.
    auto record = recordOf(ImageBuilder().time(10, 0).fo(5, 1).par(3).time(10, 1).gfp(2));
    ko::logOpen("logfile.log");
    walkOf(record.get())->walkRecord();
    ko::logDetach();
    EXPECT_NE(readFile("logfile.log").find("Count:3\n"), std::string::npos);
}

TEST_F(RecordWalkTest, PositionsWithinAMinuteOfAFix) {
    struct Case {
        TPackedTime valueTime;
        bool shown;
    };
    // The fix is at 10:00:00. Values 59 s before or after it show the fix, while values 60 s away
    // do not, so the window is under a minute each way.
    const Case cases[] = {
        {at(10, 0, 59), true},
        {at(10, 1, 0), false},
        {at(9, 59, 1), true},
        {at(9, 59, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(timeText(c.valueTime));
        auto record = recordOf(ImageBuilder().time(c.valueTime).par(1));
        record->gps.insert(fixAt(at(10, 0, 0)));
        auto walk = walkOf(record.get());
        walk->walkRecord();
        // Both the value's own gps text and the grid column text carry the position.
        EXPECT_EQ(walk->values()[0]->gps, c.shown ? kFixText : "");
        EXPECT_EQ(walk->columnText(*walk->values()[0]).gps, c.shown ? kFixText : "");
    }
    // A record without a GPS log shows no positions.
    auto older = recordOf<TVerdimetRecord12>(ImageBuilder().time(10, 0).par(1));
    auto walk = walkOf(older.get());
    walk->walkRecord();
    EXPECT_EQ(walk->values()[0]->gps, "");
}

TEST_F(RecordWalkTest, AddDataAppendsAndNumbersOn) {
    auto open = recordOf(ImageBuilder().time(9, 0).fo(5, 1).time(9, 1).par(2));
    open->setDescription(0, "a");
    open->setDescription(1, "b");
    auto walk = walkOf(open.get());
    walk->walkRecord();

    // The added record brings its own descriptions c and d, which follow a and b, and its values
    // are numbered 3 and 4.
    auto more = recordOf(ImageBuilder().time(10, 0).bwi(1, 2, 3, 4).time(10, 1).gfp(5));
    more->setDescription(0, "c");
    more->setDescription(1, "d");
    more->notes = "second";
    EXPECT_EQ(walk->addData(more.get()), TRecordWalk::TAddResult::taken);

    EXPECT_EQ(events, (std::vector<std::string>{"start", "1 Fo", "2 PAR [uE]", "end", "start",
                                                "3 BWI", "4 GFP", "end"}));
    std::vector<std::string> descriptions;
    for (const auto& value : walk->values())
        descriptions.push_back(value->description);
    EXPECT_EQ(descriptions, (std::vector<std::string>{"a", "b", "c", "d"}));
    // The open record had no notes, so appending the second record's notes leaves just its text.
    EXPECT_EQ(open->notes, "second");

    // Only memory-image records are taken.
    TGPSData notARecord;
    EXPECT_EQ(walk->addData(&notARecord), TRecordWalk::TAddResult::declined);
    // The declined call adds no value, so the count stays at four.
    EXPECT_EQ(walk->values().size(), 4u);
}

// Each value knows its entries in the record's image: a reading its one entry, a protocol
// measurement its chain's protocols and data blocks; a merged record's follow the record's own.
TEST_F(RecordWalkTest, EveryValueSpansItsEntriesInTheRecordsImage) {
    auto record = recordOf(ImageBuilder()
                               .time(10, 0)                           // 0..4
                               .fo(2, 1)                              // 5..9
                               .protocol("FIRST", seriesProgram(1))   // 10..31
                               .data(13, sample(4))                   // 32..38
                               .protocol("SECOND", seriesProgram(1))  // 39..60
                               .data(13, sample(9))                   // 61..67
                               .time(10, 1)                           // 68..72
                               .par(7));                              // 73..75
    auto walk = walkOf(record.get());
    walk->walkRecord();
    auto more = recordOf(ImageBuilder().time(11, 0).gfp(5));  // appended: 76..80, 81..85
    walk->addData(more.get());

    std::vector<std::pair<int, int>> spans;
    for (const auto& value : walk->values())
        spans.emplace_back(value->span.offset, value->span.length);
    // Fo takes its 5 bytes at offset 5. The chain spans from FIRST at 10 through SECOND's data
    // ending at 67, which is 58 bytes, leaving out its own 10:00 stamp. PAR takes 73..75, and the
    // merged GFP sits at 81, after its own stamp at 76.
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{5, 5}, {10, 58}, {73, 3}, {81, 5}}));
    // Reading the record's image at 81 shows that the merged record was appended there, so the
    // span points into the open record's bytes.
    const Bytes gfp(record->data() + 81, record->data() + 86);
    EXPECT_EQ(gfp, (Bytes{20, 0, 0, 0, 5}));
}

TEST_F(RecordWalkTest, GraphPagesWithAndWithoutTheSingleSetting) {
    auto image = ImageBuilder();
    const char* names[] = {"OJIP", "NPQ1", "OJIP-R"};
    // Three protocol measurements a minute apart, named OJIP, NPQ1 and OJIP-R.
    for (int i = 0; i < 3; ++i)
        image.time(10, i).protocol(names[i], seriesProgram(1)).data(13, sample(i));
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "Single" : "one page each");
        plans.clear();
        settings.singleGraph = single;
        // A new record and walk on each pass, so the plans and pages start fresh with the changed
        // setting.
        auto record = recordOf(image);
        // Description index 1 belongs to the second measurement, which is why only NPQ1's legend
        // carries it.
        record->setDescription(1, "leaf 2");
        auto walk = walkOf(record.get());
        walk->walkRecord();

        ASSERT_EQ(plans.size(), 3u);
        std::vector<std::string> legends, captions;
        for (const TGraphPlan& plan : plans)
            legends.push_back(plan.legend);
        for (const TGraphPage& page : walk->graphPages())
            captions.push_back(page.caption);
        // Time and protocol, and the description when there is one.
        EXPECT_EQ(legends, (std::vector<std::string>{timeText(at(10, 0)) + " OJIP",
                                                     timeText(at(10, 1)) + " NPQ1 - leaf 2",
                                                     timeText(at(10, 2)) + " OJIP-R"}));
        EXPECT_TRUE(plans[0].logarithmic);
        EXPECT_FALSE(plans[1].logarithmic);
        EXPECT_TRUE(plans[2].logarithmic);
        // With singleGraph, all plans share page 0, only the first opens it, and each plan takes
        // its own series number and palette colour. Otherwise each plan opens its own page and all
        // of them use the first colour.
        if (single) {
            // A single page, captioned with the first measurement's time.
            EXPECT_EQ(captions, std::vector<std::string>{"Graph:" + timeText(at(10, 0))});
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(plans[size_t(i)].page, 0);
                EXPECT_EQ(plans[size_t(i)].newPage, i == 0);
                EXPECT_EQ(plans[size_t(i)].series, i);
                EXPECT_EQ(plans[size_t(i)].color, seriesColor(i));
            }
        } else {
            EXPECT_EQ(captions, (std::vector<std::string>{"Graph:" + timeText(at(10, 0)),
                                                          "Graph:" + timeText(at(10, 1)),
                                                          "Graph:" + timeText(at(10, 2))}));
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(plans[size_t(i)].page, i);
                EXPECT_TRUE(plans[size_t(i)].newPage);
                EXPECT_EQ(plans[size_t(i)].color, seriesColor(0));
            }
        }
    }
}

TEST(SeriesColorTest, ThePaletteRepeatsAfter21Colours) {
    EXPECT_EQ(seriesColor(0), 0x0000FFu);
    EXPECT_EQ(seriesColor(6), 0x0080FFu);
    EXPECT_EQ(seriesColor(20), 0x008080u);
    // Index 21 wraps to the start, so the palette holds 21 colours.
    EXPECT_EQ(seriesColor(21), seriesColor(0));
}

TEST_F(RecordWalkTest, ANitrogenReadingWithoutCalibrationDoesNotStopTheWalk) {
    auto record = recordOf(ImageBuilder().time(10, 0).n(3, 2.5f).time(10, 1).fo(2, 1));
    auto walk = walkOf(record.get());
    walk->walkRecord();
    ASSERT_EQ(walk->values().size(), 2u);
    // There is no N-table entry for id 3 yet, but the walk still makes both values and shows this
    // text in place of a name.
    EXPECT_EQ(walk->columnText(*walk->values()[0]).id, "Unknown id for N-Table");

    TNTable::DATA entry;
    entry.ID = 3;
    entry.ResultName = "N leaf";
    // The table changes after the walk, and columnText picks up the new name without another walk.
    record->nTable.set(entry);
    EXPECT_EQ(walk->columnText(*walk->values()[0]).id, "N leaf");
}

TEST_F(RecordWalkTest, AttachingGpsRepositionsEveryValue) {
    struct Case {
        const char* what;
        std::vector<TPackedTime> fixes;
        bool result;
        std::vector<std::string> positions;
    };
    // The values are at 10:00:30 and 12:00. A fix at 10:00:00 is 30 s from the first value. A fix
    // at 10:01:30 is a full minute after the first, and one at 11:59 is a full minute before the
    // second, so neither counts.
    const Case cases[] = {
        {"a fix near the first value", {at(10, 0, 0), at(13, 0)}, true, {kFixText, ""}},
        {"all fixes a minute away or more", {at(10, 1, 30), at(11, 59)}, true, {"", ""}},
        {"no fixes", {}, true, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = recordOf(ImageBuilder().time(10, 0, 30).par(1).time(12, 0).par(2));
        record->setModified(false);
        auto walk = walkOf(record.get());
        walk->walkRecord();
        TGPSData log;
        for (TPackedTime t : c.fixes)
            log.insert(fixAt(t));
        // attachGps returns true for a record with a GPS log even when no fix lands near a value.
        EXPECT_EQ(walk->attachGps(log), c.result);
        EXPECT_EQ(walk->values()[0]->gps, c.positions[0]);
        EXPECT_EQ(walk->values()[1]->gps, c.positions[1]);
        // Every fix of the log is stored in the record, whether or not it lies near a value.
        EXPECT_EQ(record->gps.fixes().size(), c.fixes.size());
        EXPECT_EQ(record->modified(), !c.fixes.empty());  // the new fixes want saving
    }

    auto older = recordOf<TVerdimetRecord12>(ImageBuilder().time(10, 0).par(1));
    auto walk = walkOf(older.get());
    walk->walkRecord();
    TGPSData log;
    log.insert(fixAt(at(10, 0)));
    // A TVerdimetRecord12 has no GPS log, so attaching is refused and the positions stay empty.
    EXPECT_FALSE(walk->attachGps(log));
    EXPECT_EQ(walk->values()[0]->gps, "");
}

TEST_F(RecordWalkTest, EditedDescriptionsReachTheRecord) {
    auto record = recordOf(ImageBuilder().time(10, 0).par(1).par(2));
    auto walk = walkOf(record.get());
    walk->walkRecord();
    // Walk index 1 is the first value and maps to record description 0.
    EXPECT_TRUE(walk->setDescription(1, "first leaf"));
    EXPECT_EQ(record->description(0), "first leaf");
    EXPECT_EQ(walk->values()[0]->description, "first leaf");
    // The second value has no description of its own in the record: the text is refused, not
    // shown as if it would be saved.
    EXPECT_FALSE(walk->setDescription(2, "second"));
    EXPECT_EQ(walk->values()[1]->description, "");
    // Index 0 is the title column and takes no description.
    EXPECT_FALSE(walk->setDescription(0, "title column"));
    // Only two values exist, so index 3 finds none.
    EXPECT_EQ(walk->valueAt(3), nullptr);
}

// The formula library: the chain's known documents are used, an unknown program is kept.
TEST_F(RecordWalkTest, MeasurementsAreComputedWithTheLibrarysFormulas) {
    const Bytes known = seriesProgram(1);
    // Writes a protocol config in the current directory that names this program KNOWN and gives it
    // a formula Peak; the library then loads that config.
    writeOneProtocolConfig(".", "KNOWN", known, "<FORMULA var=\"Peak\" term=\"F{11}\"/>");
    const Bytes unknown = {9, 0, 0};

    TFormulaList library;
    library.load("config/protocols.xml");
    auto record = recordOf(ImageBuilder()
                               .time(10, 0)
                               .protocol("OTHER", unknown)
                               .data(8, {0, 9, 0, 1})
                               .protocol("KNOWN", known)
                               .data(13, sample(42)));
    // Built directly rather than through walkOf, so the formulas hook keeps whatever the
    // constructor gives it.
    TRecordWalk walk(record.get(), settings);
    walk.walkRecord();

    auto* value = dynamic_cast<TMeasureValue*>(walk.values().at(0).get());
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->results.size(), 1u);
    EXPECT_EQ(value->results[0].name, "Peak");
    // Peak comes out as 42, the single sample of the KNOWN block.
    EXPECT_EQ(value->results[0].value, 42);
    // The OTHER protocol, the first link of the chain, gets no results.
    EXPECT_TRUE(value->previous->results.empty());
    // The unknown program's bytes are written unchanged to protocols/unknown.pbin.
    EXPECT_EQ(readFile("protocols/unknown.pbin"), std::string(unknown.begin(), unknown.end()));
}

}  // namespace
}  // namespace verdimet
