/*
 * Tests the logbook that keeps downloaded measurements in an SQLite file. The tests cover adding
 * records, leaving out measurements already stored, filtering, sorting and paging rows, editing
 * marks and undoing the edits with restore, exporting a table, and building a record back from
 * logged rows. Each test opens a fresh logbook file in the fixture's dir and adds records through
 * the fixture's add helper, which reports how many values were added and how many were already
 * present. LogbookQueryTest stores three days from two instruments, puts one day in a group and
 * flags one row, and every query case below depends on that setup.
 */
#include "logbook/logbook.h"

#include <gtest/gtest.h>

#include <cmath>

#include "exchange/value_table.h"
#include "logbook/logbook_fixture.h"
#include "logbook/logbook_record.h"
#include "logbook/logbook_table.h"

namespace verdimet {
namespace {

using testing_support::fieldRecord;
using testing_support::kFieldValues;
using testing_support::LogbookTest;
using testing_support::readFile;

// A figure as "name [unit] = text (value, role)".
std::string figureText(const TLogbookFigure& f) {
    // The %g format drops trailing zeros, so a figure whose text is 1000.0 shows its value as
    // 1000. This lets each expectation check the stored text and the parsed number separately.
    return f.column() + " = " + f.text + " (" +
           (f.value ? ko::formatText("%g", *f.value) : std::string("none")) + ", " +
           (f.result ? "result" : "reading") + ")";
}

// Only limit and offset are set here; after and parameters keep their defaults.
TLogbookPage pageOf(int limit, int64_t offset = 0) {
    TLogbookPage page;
    page.limit = limit;
    page.offset = offset;
    return page;
}

// A default filter hides flagged rows, as the "one protocol, flagged hidden" case shows, so this
// filter sets flagged to shown to take every stored measurement.
TLogbookFilter everything() {
    TLogbookFilter filter;
    filter.flagged = TFlaggedRows::shown;
    return filter;
}

TEST_F(LogbookTest, AddingKeepsEveryFigureTheTransientThePositionAndTheRawBytes) {
    TLogbook logbook(dir.file("logbook.sqlite"));
    auto record = fieldRecord(1);
    // On an empty logbook each of the record's values is new, so present, the count of values
    // already stored, stays zero.
    const TAddSummary added = add(logbook, record);
    EXPECT_EQ(added.added, kFieldValues);
    EXPECT_EQ(added.present, 0);
    // The add checks no foreign keys while it inserts: every row it made refers to one there.
    EXPECT_EQ(logbook.database().queryInteger("PRAGMA foreign_keys"), 1);
    // foreign_key_check yields one row for each dangling reference, so a first step that finds no
    // row means there are none.
    EXPECT_FALSE(TSqlStatement(logbook.database(), "PRAGMA foreign_key_check").step());

    // sourceIndex is checked as i + 1, so these come back in the record's own order, numbered from
    // 1.
    const auto logged = logbook.measurements(logbook.ids(everything()));
    ASSERT_EQ(logged.size(), size_t(kFieldValues));
    struct Expected {
        const char* kind;
        const char* protocol;
        const char* time;
        const char* description;
        std::vector<std::string> figures;
    };
    // Each text keeps the digits the record wrote (21.50, 10.0000), while the value is the parsed
    // number. Plant and Part have no number at all. In the second ALAI entry the shown figures
    // agree: 500 over the reference 1000 gives 0.5.
    const Expected expected[] = {
        {"TFoValue",
         "Fo",
         "2020-06-01T09:00:00",
         "plot 1 leaf 1",
         {"Fo = 100 (100, result)", "Backgr = 20 (20, reading)", "Flash = 120 (120, reading)"}},
        {"TTemperatureValue",
         "Temperature [°C]",
         "2020-06-01T09:05:00",
         "air",
         {"Temperature [°C] = 21.50 (21.5, result)"}},
        {"TMeasureValue",
         "PEAK",
         "2020-06-01T09:10:00",
         "plot 1 leaf 2",
         {"Peak = 40.0 (40, result)"}},
        {"TALAIValue",
         "ALAI - ref",
         "2020-06-01T09:15:00",
         "reference",
         {"Value = 1000 (1000, result)"}},
        {"TALAIValue",
         "ALAI",
         "2020-06-01T09:20:00",
         "",
         {"Value = 500 (500, result)", "Refer. = 1000.0 (1000, result)",
          "ALAI = 0.50 (0.5, result)"}},
        {"TNValue",
         "Chl",
         "2020-06-01T09:25:00",
         "plot 2",
         {"Plant = Wheat (none, reading)", "Part = Leaf (none, reading)",
          "Chl [%] = 3.00 (3, result)", "SPAD = 10.0000 (10, reading)"}},
    };
    for (size_t i = 0; i < logged.size(); ++i) {
        SCOPED_TRACE(expected[i].protocol);
        const TLoggedMeasurement& m = logged[i];
        EXPECT_EQ(m.entry.kind, expected[i].kind);
        EXPECT_EQ(m.entry.protocol, expected[i].protocol);
        EXPECT_EQ(m.entry.time, expected[i].time);
        EXPECT_EQ(m.entry.description, expected[i].description);
        EXPECT_EQ(m.entry.instrument, "Verdimet-1");
        EXPECT_EQ(m.entry.sourceIndex, int(i) + 1);
        std::vector<std::string> figures;
        for (const TLogbookFigure& figure : m.figures)
            figures.push_back(figureText(figure));
        EXPECT_EQ(figures, expected[i].figures);
    }
    // The Fo figure has no unit, so its column is its bare name. The temperature's column
    // "Temperature [°C]" splits into its name and its unit.
    EXPECT_EQ(logged[0].figures[0].unit, "");
    EXPECT_EQ(logged[1].figures[0].name, "Temperature");
    EXPECT_EQ(logged[1].figures[0].unit, "°C");

    ASSERT_TRUE(logged[0].entry.latitude && logged[0].entry.longitude);
    // Positions are stored in decimal degrees. 48 degrees 12.3456 minutes becomes 48 + 12.3456 /
    // 60 ≈ 48.20576. The longitude of 16 degrees 22 minutes comes back negative: -(16 + 22 / 60) ≈
    // -16.36667.
    EXPECT_NEAR(*logged[0].entry.latitude, 48 + 12.3456 / 60, 1e-9);
    EXPECT_NEAR(*logged[0].entry.longitude, -(16 + 22.0 / 60), 1e-9);
    // The temperature measurement has no position, so its latitude is left empty rather than
    // stored as zero.
    EXPECT_FALSE(logged[1].entry.latitude);
    // Only the PEAK measurement carries time and level series, two of each; Fo keeps none.
    EXPECT_EQ(logged[2].times, (std::vector<int32_t>{11, 21}));
    EXPECT_EQ(logged[2].levels, (std::vector<int32_t>{40, 7}));
    EXPECT_TRUE(logged[0].times.empty());
    EXPECT_EQ(logged[0].raw, (testing_support::Bytes{3, 0, 120, 0, 20}));
    EXPECT_EQ(logged[2].raw.front(), 7);  // the protocol entry, then its data block
    // The raw bytes total 33, written as the sizes of the two parts that the comment above names.
    EXPECT_EQ(logged[2].raw.size(), 22u + 11u);

    // The long view reads as analysis tools read it.
    TSqlStatement view(logbook.database(),
                       "SELECT instrument, protocol, name, value, unit FROM values_long WHERE "
                       "protocol = 'Temperature [°C]'");
    // values_long gives one row per figure, so the temperature protocol gives exactly one row and
    // a second step finds nothing.
    ASSERT_TRUE(view.step());
    EXPECT_EQ(view.text(0), "Verdimet-1");
    EXPECT_EQ(view.text(2), "Temperature");
    EXPECT_EQ(view.real(3), 21.5);
    EXPECT_EQ(view.text(4), "°C");
    EXPECT_FALSE(view.step());
}

// The same instrument, time, kind and raw bytes are one measurement, whichever file brings it.
TEST_F(LogbookTest, AMeasurementAlreadyThereIsNotAddedAgain) {
    TLogbook logbook(dir.file("logbook.sqlite"));
    auto first = fieldRecord(1);
    EXPECT_EQ(add(logbook, first).added, kFieldValues);

    // An identical source finds every value stored, so nothing is added. sourceKnown is set for
    // this source; it is false for the grown download below.
    const TAddSummary again = add(logbook, first);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.present, kFieldValues);
    EXPECT_TRUE(again.sourceKnown);

    // A later download: the memory still holds the first day, and a second one follows.
    auto grown = fieldRecord(1);
    auto secondDay = fieldRecord(2);
    // The grown download holds day 1 again and then day 2, so six values are present and six are
    // new.
    grown->append(secondDay.get());
    const TAddSummary grownAdded = add(logbook, grown);
    EXPECT_EQ(grownAdded.added, kFieldValues);
    EXPECT_EQ(grownAdded.present, kFieldValues);
    EXPECT_FALSE(grownAdded.sourceKnown);

    // The same times with other readings, or another instrument, are other measurements: the
    // temperature and the ALAI readings are the same bytes, the rest differ.
    auto shifted = fieldRecord(1, 1);
    // Of the six shifted values, four match stored bytes and two are new.
    const TAddSummary shiftedAdded = add(logbook, shifted);
    EXPECT_EQ(shiftedAdded.added, 2);
    EXPECT_EQ(shiftedAdded.present, 4);
    // A different instrument name makes all six values new measurements.
    EXPECT_EQ(add(logbook, first, "Verdimet-2").added, kFieldValues);
    // 6 from day 1, 6 from day 2, 2 shifted and 6 from Verdimet-2 make 20, which is 3 * 6 + 2.
    EXPECT_EQ(logbook.count(everything()), 3 * kFieldValues + 2);
}

class LogbookQueryTest : public LogbookTest {
  protected:
    // Days 1 and 2 of Verdimet-1, day 3 of Verdimet-2; day 2's PEAK flagged, day 1 in group A.
    void SetUp() override {
        for (int day : {1, 2}) {
            auto record = fieldRecord(day);
            add(logbook, record);
        }
        auto third = fieldRecord(3);
        add(logbook, third, "Verdimet-2");
        TLogbookFilter dayOne = everything();
        // A bare date as the upper bound takes the whole of that day, so only day 1 lands in group
        // A.
        dayOne.to = "2020-06-01";
        logbook.setGroup(logbook.ids(dayOne), "A");
        TLogbookFilter peakTwo = everything();
        peakTwo.from = "2020-06-02";
        peakTwo.to = "2020-06-02";
        // With from and to on the same day and the protocol set, exactly one measurement is
        // flagged: day 2's PEAK.
        peakTwo.protocol = "PEAK";
        logbook.flag(logbook.ids(peakTwo), "bubble in the cuvette");
    }

    // "day protocol" of each measurement the filter takes, in time order.
    std::vector<std::string> listed(const TLogbookFilter& filter) {
        std::vector<std::string> rows;
        // A page of 100 holds all 18 stored rows, so nothing is cut off.
        for (const TLogbookEntry& e : logbook.rows(filter, {}, pageOf(100)))
            rows.push_back(e.time.substr(8, 2) + " " + e.protocol);
        return rows;
    }

    // dir belongs to the base fixture and is built first, so the logbook opens its file there
    // before SetUp adds the three days.
    TLogbook logbook{dir.file("logbook.sqlite")};
};

TEST_F(LogbookQueryTest, FiltersTakeWhatTheirFieldsSay) {
    using Rows = std::vector<std::string>;
    struct Case {
        const char* what;
        TLogbookFilter filter;
        Rows rows;
    };
    // Starts from a default filter, in which flagged rows are hidden, and applies only the fields
    // that the lambda sets.
    auto with = [](auto change) {
        TLogbookFilter filter;
        change(filter);
        return filter;
    };
    // "a day and a time" includes the Temperature at 09:05, so a to with minutes is inclusive.
    // "2020-06" on both ends covers all of June. Text matches the description in any case. The
    // underscore in "plot_1" is matched literally, so "plot 1" does not match. An empty group
    // selects the rows that have no group.
    const Case cases[] = {
        {"one protocol, flagged hidden",
         with([](auto& f) { f.protocol = "PEAK"; }),
         {"01 PEAK", "03 PEAK"}},
        {"flagged shown",
         with([](auto& f) { f.protocol = "PEAK", f.flagged = TFlaggedRows::shown; }),
         {"01 PEAK", "02 PEAK", "03 PEAK"}},
        {"flagged only", with([](auto& f) { f.flagged = TFlaggedRows::only; }), {"02 PEAK"}},
        {"a day and a time",
         with([](auto& f) { f.from = "2020-06-03", f.to = "2020-06-03 09:05"; }),
         {"03 Fo", "03 Temperature [°C]"}},
        {"a whole month",
         with([](auto& f) { f.from = "2020-06", f.to = "2020-06", f.kind = "TFoValue"; }),
         {"01 Fo", "02 Fo", "03 Fo"}},
        {"an instrument",
         with([](auto& f) { f.instrument = "Verdimet-2", f.protocol = "Fo"; }),
         {"03 Fo"}},
        {"text in any case", with([](auto& f) { f.text = "LEAF 2"; }), {"01 PEAK", "03 PEAK"}},
        {"text with a wildcard of SQL", with([](auto& f) { f.text = "plot_1"; }), {}},
        {"a group", with([](auto& f) { f.group = "A", f.protocol = "Chl"; }), {"01 Chl"}},
        {"no group", with([](auto& f) { f.group = "", f.protocol = "Chl"; }), {"02 Chl", "03 Chl"}},
        {"an unknown instrument", with([](auto& f) { f.instrument = "Verdimet-9"; }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listed(c.filter), c.rows);
        // count and ids must agree with the listed rows, so all three paths apply one and the same
        // filter.
        EXPECT_EQ(logbook.count(c.filter), int64_t(c.rows.size()));
        EXPECT_EQ(logbook.ids(c.filter).size(), c.rows.size());
    }
    TLogbookFilter some = with([](auto& f) { f.flagged = TFlaggedRows::shown; });
    // With six values per day and PEAK third, id 3 is day 1's PEAK and id 9 is day 2's PEAK. No
    // row has id 100, so it adds nothing.
    some.ids = {3, 9, 100};
    EXPECT_EQ(listed(some), (Rows{"01 PEAK", "02 PEAK"}));

    // A malformed time is refused only when the filter is used, here by count, with a message that
    // says which bound is wrong.
    for (const char* wrong : {"2020-6-1", "yesterday", "2020-06-01T9", "2020-06-01 09:00:00Z"}) {
        TLogbookFilter filter;
        filter.from = wrong;
        EXPECT_EQ(testing_support::errorText([&] { logbook.count(filter); }),
                  "The from time '" + std::string(wrong) +
                      "' is no date: write it as YYYY-MM-DD or YYYY-MM-DDThh:mm:ss (shorter "
                      "forms such as 2024-05 take the whole month)");
    }
    EXPECT_EQ(logbook.choices(TLogbookColumn::instrument),
              (std::vector<std::string>{"Verdimet-1", "Verdimet-2"}));
    // Ungrouped rows contribute the empty string as one of the group choices.
    EXPECT_EQ(logbook.choices(TLogbookColumn::group), (std::vector<std::string>{"", "A"}));
}

// Page after page, by the row before or by offset, gives the one long list in every order.
TEST_F(LogbookQueryTest, PagesFollowOneAnotherInEveryOrder) {
    const TLogbookFilter filter = everything();
    for (TLogbookColumn column :
         {TLogbookColumn::id, TLogbookColumn::time, TLogbookColumn::instrument,
          TLogbookColumn::kind, TLogbookColumn::protocol, TLogbookColumn::description,
          TLogbookColumn::group, TLogbookColumn::flagged, TLogbookColumn::parameter}) {
        for (bool descending : {false, true}) {
            // column * 2 + descending gives each of the 18 runs its own trace number.
            SCOPED_TRACE(int(column) * 2 + descending);
            // "Value" names the parameter to sort by; it only matters when the column is
            // parameter.
            const TLogbookOrder order{column, descending, "Value"};
            std::vector<int64_t> whole, byRow, byOffset;
            for (const TLogbookEntry& e : logbook.rows(filter, order, pageOf(1000)))
                whole.push_back(e.id);
            // Flagged rows are shown here, so all 18 rows are listed.
            ASSERT_EQ(whole.size(), size_t(3 * kFieldValues));
            // Each page starts after the last entry of the page before it; an empty page ends the
            // walk.
            for (std::optional<TLogbookEntry> last;;) {
                TLogbookPage page = pageOf(4);
                page.after = last;
                const auto rows = logbook.rows(filter, order, page);
                if (rows.empty()) break;
                for (const TLogbookEntry& e : rows)
                    byRow.push_back(e.id);
                last = rows.back();
                if (column == TLogbookColumn::parameter) break;  // pages by offset only
            }
            for (int64_t offset = 0;; offset += 4) {
                const auto rows = logbook.rows(filter, order, pageOf(4, offset));
                if (rows.empty()) break;
                for (const TLogbookEntry& e : rows)
                    byOffset.push_back(e.id);
            }
            EXPECT_EQ(byOffset, whole);
            if (column != TLogbookColumn::parameter) {
                EXPECT_EQ(byRow, whole);
            }
        }
    }
    // A page brings the parameters asked for; where a measurement has none, none.
    TLogbookFilter alai;
    alai.kind = "TALAIValue";
    TLogbookPage withParameters = pageOf(2);
    withParameters.parameters = {"ALAI", "Value"};
    // The default order puts day 1's reference measurement first. That row has no ALAI figure, so
    // its slot is empty, while its Value of "1000" fills the second slot.
    const auto rows = logbook.rows(alai, {}, withParameters);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].parameters[0]);
    EXPECT_EQ(rows[0].parameters[1]->text, "1000");
    EXPECT_EQ(rows[1].parameters[0]->value, 0.5);
}

TEST_F(LogbookQueryTest, EditsReturnWhatTheyChangedAndRestorePutsItBack) {
    const std::vector<int64_t> ids = {1, 2};
    auto marksOf = [&] {
        std::vector<std::string> marks;
        for (const TLoggedMeasurement& m : logbook.measurements(ids, false))
            marks.push_back(m.entry.description + "|" + m.entry.group + "|" +
                            (m.entry.flagged ? "flagged " + m.entry.flagReason : "-"));
        return marks;
    };
    // Ids 1 and 2 are day 1's Fo and temperature, which SetUp put in group A.
    const auto original = marksOf();
    EXPECT_EQ(original, (std::vector<std::string>{"plot 1 leaf 1|A|-", "air|A|-"}));

    // Each edit returns the marks the rows had just before it, ready to hand to restore.
    const auto beforeText = logbook.setDescription(ids, "shaded");
    const auto beforeGroup = logbook.setGroup(ids, "drought");
    const auto beforeFlag = logbook.flag(ids, "sensor wet");
    EXPECT_EQ(marksOf(), (std::vector<std::string>{"shaded|drought|flagged sensor wet",
                                                   "shaded|drought|flagged sensor wet"}));
    const auto beforeUnflag = logbook.unflag({2});
    EXPECT_EQ(marksOf()[1], "shaded|drought|-");

    // Undone in reverse order, each edit's marks put back.
    logbook.restore(beforeUnflag);
    EXPECT_EQ(marksOf()[1], "shaded|drought|flagged sensor wet");
    logbook.restore(beforeFlag);
    logbook.restore(beforeGroup);
    EXPECT_EQ(marksOf(), (std::vector<std::string>{"shaded|A|-", "shaded|A|-"}));
    logbook.restore(beforeText);
    EXPECT_EQ(marksOf(), original);
    // The returned marks hold one entry per id, in the order of the ids.
    ASSERT_EQ(beforeText.size(), 2u);
    EXPECT_EQ(beforeText[0].description, "plot 1 leaf 1");
}

// The export of logged measurements has the table command's columns and cells.
TEST_F(LogbookTest, TheTableOfLoggedMeasurementsIsTheTableOfTheirRecord) {
    auto record = fieldRecord(1);
    const auto walk = walkOf(record.get());
    exportTable(*walk, "record.csv");
    TLogbook logbook(dir.file("logbook.sqlite"));
    add(logbook, record);
    // The empty filter hides flagged rows, but none are flagged here, so all six are written.
    const TTableExport written = exportLogbookTable(logbook, {}, "logbook.csv");
    EXPECT_EQ(written.rows, size_t(kFieldValues));
    // Numbered by their ids, which follow the record's numbers here.
    EXPECT_EQ(readFile("logbook.csv"), readFile("record.csv"));
}

// A record made of logged measurements walks to the values they were, with the logbook's marks.
TEST_F(LogbookTest, ARecordOfLoggedMeasurementsWalksToTheirValues) {
    TLogbook logbook(dir.file("logbook.sqlite"));
    auto original = fieldRecord(1);
    add(logbook, original);
    // Id 6 is the Chl measurement, the sixth value of day 1.
    logbook.setDescription({6}, "edited in the logbook");

    // The N reading, the ALAI measurement (which brings its source's reference) and the Fo.
    const auto record = logbookRecord(logbook, {6, 5, 1});
    const auto walk = walkOf(record->as<TVerdimetRecord10a>());
    std::vector<std::string> values;
    for (const auto& value : walk->values()) {
        std::string line = valueTitle(*value) + ":";
        for (const TValueFigure& figure : valueFigures(*value, valueTitle(*value)))
            line += " " + figure.text;
        values.push_back(line + " (" + value->description + ")");
    }
    EXPECT_EQ(values, (std::vector<std::string>{
                          "ALAI - ref: 1000 (reference)",
                          "Chl: Wheat Leaf 3.00 10.0000 (edited in the logbook)",
                          "ALAI: 500 1000.0 0.50 ()", "Fo: 100 20 120 (plot 1 leaf 1)"}));
    // The fourth value is the Fo, the only one here that carries a position.
    const auto position = valuePosition(*walk, *walk->values()[3]);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->latitude, 48 + 12.3456 / 60, 1e-6);
}

TEST(GeneralSettingsTest, DownloadsGoIntoTheLogbookUnlessTheSettingIsOff) {
    ko::TMemorySettings store;
    TGeneralSettings settings;
    settings.read(store);
    EXPECT_TRUE(settings.isAddToLogbook());
    // AddDownloads is on until it is written as false, and the new value takes effect only when
    // settings are read again.
    store.writeBool(ko::kGeneralSettingsKey, "Logbook", "AddDownloads", false);
    settings.read(store);
    EXPECT_FALSE(settings.isAddToLogbook());
}

}  // namespace
}  // namespace verdimet
