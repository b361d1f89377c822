// Where a measurement's group comes from: the logbook's group, a sample sheet (by index or by
// the nearest time), a rule on the description; the ungrouped are kept and counted.
#include <gtest/gtest.h>

#include "analysis/grouping.h"
#include "data/calendar.h"
#include "foundation/log.h"

namespace verdimet {
namespace {

// Returns the message of the ko::Exception thrown, or "no error", so expectations can compare
// whole texts.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ko::Exception& e) {
        return e.what();
    }
    return "no error";
}

// The time must parse, because the optional is dereferenced unchecked. Without a time, the seconds
// stay at their default.
TMeasurement measurement(int index, const std::string& description, const std::string& time = "",
                         const std::string& source = "a.dat") {
    TMeasurement m;
    m.source = source;
    m.index = index;
    m.description = description;
    if (!time.empty()) {
        m.time = time;
        m.seconds = *parseMeasurementTime(time);
    }
    return m;
}

// The separators seen here are space, underscore, hyphen and slash, but not the dot ("N0.5/4"
// gives "N0.5"). Leading spaces are skipped, and an empty prefix gives no group.
TEST(DescriptionRule, PrefixBeforeTheFirstSeparator) {
    const TDescriptionRule rule = TDescriptionRule::prefix();
    const std::pair<const char*, const char*> cases[] = {
        {"drought_3", "drought"}, {"drought 3", "drought"}, {"  heat-2 leaf", "heat"},
        {"control", "control"},   {"N0.5/4", "N0.5"},       {"", nullptr},
        {"_3", nullptr},
    };
    for (const auto& [description, group] : cases) {
        SCOPED_TRACE(description);
        const auto found = rule.groupOf(description);
        if (group)
            EXPECT_EQ(found, std::optional<std::string>(group));
        else
            EXPECT_FALSE(found);
    }
}

TEST(DescriptionRule, RegularExpressionWithOneCapture) {
    const TDescriptionRule rule = TDescriptionRule::pattern("plot ([A-Z]+)[0-9]");
    EXPECT_EQ(rule.groupOf("leaf 4, plot CT7"), std::optional<std::string>("CT"));
    // "plot 7" has no capital letters before the digit, so the pattern does not match.
    EXPECT_FALSE(rule.groupOf("plot 7"));
    // An optional capture that takes nothing gives no group.
    EXPECT_FALSE(TDescriptionRule::pattern("x(y)?").groupOf("x"));

    // Only the start of the message is fixed; the rest comes from the regular expression library.
    // rfind(..., 0) == 0 is a prefix test.
    EXPECT_EQ(errorOf([] {
                  TDescriptionRule::pattern("plot (\\d+");
              }).rfind("regular expression 'plot (\\d+': ", 0),
              0u);
    EXPECT_EQ(errorOf([] { TDescriptionRule::pattern("(a)(b)"); }),
              "regular expression '(a)(b)': it needs exactly one capture, ( ), around the "
              "group's name; it has 2");
    EXPECT_EQ(errorOf([] { TDescriptionRule::pattern("ab"); }),
              "regular expression 'ab': it needs exactly one capture, ( ), around the group's "
              "name; it has 0");
}

// Header names match regardless of case ("Index", "Group"), and CRLF line ends are accepted.
// Columns other than index and group become factors. The second argument of match is the time
// tolerance.
TEST(SampleSheet, JoinedByIndexWithinTheDocumentItNames) {
    const TSampleSheet sheet = TSampleSheet::parse(
        "Index,Group,genotype\r\n1,control,wt\r\n2,drought,wt\r\n3,,mutant\r\n", "plan.csv");
    EXPECT_TRUE(sheet.joinsByIndex());
    EXPECT_EQ(sheet.factorNames(), std::vector<std::string>{"genotype"});
    const TSheetRow* row = sheet.match(measurement(2, ""), 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->group, "drought");
    EXPECT_EQ(row->factors, std::vector<std::string>{"wt"});
    // No row has index 4.
    EXPECT_FALSE(sheet.match(measurement(4, ""), 0));

    // A file column keeps each row to its document.
    const TSampleSheet files = TSampleSheet::parse(
        "file,index,group\nday1.dat,1,control\n/data/day2.dat,1,heat\n", "plan.csv");
    // A bare file name in the sheet matches a measurement source with that file name in any
    // folder. A full path matches that path, and a name listed nowhere matches no row.
    EXPECT_EQ(files.match(measurement(1, "", "", "/home/x/day1.dat"), 0)->group, "control");
    EXPECT_EQ(files.match(measurement(1, "", "", "/data/day2.dat"), 0)->group, "heat");
    EXPECT_FALSE(files.match(measurement(1, "", "", "day3.dat"), 0));
}

// Three time forms are accepted: ISO with a "T", a space without seconds, and time before a
// day.month.year date.
TEST(SampleSheet, JoinedByTheNearestTimeWithinTheTolerance) {
    const TSampleSheet sheet = TSampleSheet::parse(
        "time,group\n2024-05-15T07:35:40,control\n2024-05-15 07:36,heat\n"
        "7:40:00  15.5.2024,drought\n",
        "plan.csv");
    EXPECT_FALSE(sheet.joinsByIndex());
    struct Case {
        const char* time;
        const char* group;  // null: no row
    };
    const Case cases[] = {
        {"2024-05-15T07:35:44", "control"},  // 4 s from control, 16 s from heat
        {"2024-05-15T07:35:50", "control"},  // as near to both: the earlier row
        {"2024-05-15T07:35:51", "heat"},    {"2024-05-15T07:40:29", "drought"},
        {"2024-05-15T07:40:31", nullptr},  // beyond 30 s
        {"2024-05-14T07:35:44", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const TSheetRow* row = sheet.match(measurement(1, "", c.time), 30);
        EXPECT_EQ(row ? row->group : "(no row)", c.group ? c.group : "(no row)");
    }
    // A measurement without a stamp matches no row, whatever the tolerance.
    EXPECT_FALSE(sheet.match(measurement(1, ""), 1e9));  // a value without a time stamp
}

// Row numbers count the header as row 1.
TEST(SampleSheet, BrokenSheetsSayWhatIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "sample sheet s.csv: empty; it needs a header row"},
        {"index,treatment\n1,a\n", "sample sheet s.csv: no column 'group' in its header row"},
        {"group,plot\na,1\n",
         "sample sheet s.csv: a column 'index' or 'time' must say which measurement a row is "
         "about"},
        {"group,Group,index\n", "sample sheet s.csv: the column 'group' is there twice"},
        {"index,group\n1,a\nx2,b\n", "sample sheet s.csv row 3: index 'x2' is not a whole number"},
        {"time,group\n2024-02-30 10:00,a\n",
         "sample sheet s.csv row 2: time '2024-02-30 10:00' is not a date and time such as "
         "2024-05-15T07:35:44"},
        {"index,group\n1,a\n1,b\n",
         "sample sheet s.csv: rows 2 and 3 are about the same measurement"},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(errorOf([&] { TSampleSheet::parse(text, "s.csv"); }), error) << text;
}

TEST(Grouping, LogbookThenSheetThenDescriptionAndTheRestUngrouped) {
    std::vector<TMeasurement> measurements = {
        measurement(1, "heat 1"),     // the logbook's group wins over sheet and rule
        measurement(2, "heat 2"),     // the sheet's group wins over the rule
        measurement(3, "drought 1"),  // the sheet's row has no group: the rule's
        measurement(4, "drought 2"),  // no row: the rule's
        measurement(5, ""),           // nothing: ungrouped
    };
    measurements[0].group = "control";
    const TSampleSheet sheet =
        TSampleSheet::parse("index,group,plot\n1,heat,A\n2,control,B\n3,,C\n", "s.csv");
    TGroupingRules rules;
    rules.sheet = &sheet;
    rules.description = TDescriptionRule::prefix();
    const TGrouping grouping = assignGroups(measurements, rules);

    // The groups list holds only groups actually assigned: the sheet's "heat" row loses to the
    // logbook, so "heat" is absent.
    EXPECT_EQ(grouping.groups, (std::vector<std::string>{"control", "drought"}));
    // Each entry indexes into groups, with kNoGroup for a measurement that has no group.
    EXPECT_EQ(grouping.groupOf, (std::vector<int>{0, 0, 1, 1, TGrouping::kNoGroup}));
    using S = TGroupSource;
    EXPECT_EQ(grouping.sourceOf,
              (std::vector<S>{S::logbook, S::sheet, S::description, S::description, S::none}));
    EXPECT_EQ(grouping.ungrouped, 1u);
    // Sheet columns other than index and group become factors. Measurement 4 has no sheet row, so
    // it has no factor values.
    EXPECT_EQ(grouping.factorNames, std::vector<std::string>{"plot"});
    EXPECT_EQ(grouping.factorsOf[2], std::vector<std::string>{"C"});
    EXPECT_TRUE(grouping.factorsOf[3].empty());

    // Returns the group's index, or nullopt when no control is asked for. An unknown name throws
    // and lists the groups.
    EXPECT_EQ(controlGroup(grouping, "drought"), std::optional<size_t>(1));
    EXPECT_EQ(controlGroup(grouping, std::nullopt), std::nullopt);
    EXPECT_EQ(errorOf([&] { controlGroup(grouping, "heat"); }),
              "no group 'heat' to compare with; the groups are: control, drought");

    // Without rules only the logbook's groups count.
    EXPECT_EQ(assignGroups(measurements, {}).ungrouped, 4u);
}

}  // namespace
}  // namespace verdimet
