// verdimet-cli logbook: adding files, listing, exporting, flagging and grouping, with the
// filters of the desktop program's Logbook window.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/cli_runner.h"
#include "logbook/logbook.h"

using testing_support::CliRun;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::TempDir;
using Json = nlohmann::json;

namespace verdimet {
namespace {

// The shipped sample image; added with --image it yields the kSampleValues measurements that most
// counts below build on.
const std::string kSample = std::string(VERDIMET_SOURCE_DIR) + "/samples/sample.img";
const std::string kGolden =
    std::string(VERDIMET_SOURCE_DIR) + "/tests/cli/golden/TVerdimetRecord14.dat";
// Measurements the sample adds; with the golden file's 4 the logbook holds 52, as in the first
// JSON list (48 + 4) and in the "of 52" of the limited list.
constexpr int kSampleValues = 48;

class LogbookCliTest : public ::testing::Test {
  protected:
    // Puts "logbook --logbook lb.sqlite" before the caller's arguments, so every call in a test
    // reads and writes the same logbook file, which the first add creates.
    CliRun logbook(std::vector<std::string> args) {
        args.insert(args.begin(), {"logbook", "--logbook", "lb.sqlite"});
        return runCli(args);
    }
    // The ids `logbook list --json` prints with these options.
    std::vector<int64_t> listed(std::vector<std::string> options) {
        // The subcommand and its --json switch must lead, so they go in front of the filter
        // options.
        options.insert(options.begin(), {"list", "--json"});
        const CliRun run = logbook(options);
        // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions returning
        // void, and this one returns the ids.
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<int64_t> ids;
        // Only each row's id is kept, in printed order, so comparing two such lists checks their
        // order as well as their members.
        for (const Json& row : Json::parse(run.out))
            ids.push_back(row["id"].get<int64_t>());
        return ids;
    }

    // A fixture member, so each test gets its own TempDir for the relative files it writes.
    TempDir dir;
};

TEST_F(LogbookCliTest, AddListExportFlagAndGroup) {
    // First add of the sample under an instrument name: all 48 measurements are new.
    CliRun run = logbook({"add", "--image", kSample, "--instrument", "Verdimet-7"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              kSample + ": 48 new measurements, 0 already in the logbook\nlogbook: lb.sqlite\n");
    // The same file again, with the path before --image: each measurement is recognised as already
    // present, nothing is added and the output says the file was added before.
    run = logbook({"add", kSample, "--image", "--instrument", "Verdimet-7"});
    EXPECT_EQ(run.out, kSample +
                           ": 0 new measurements, 48 already in the logbook (the file was added "
                           "before)\nlogbook: lb.sqlite\n");
    // The golden file twice in one call: the second copy finds its 4 measurements already in, and
    // with two files a total line follows the per-file lines.
    run = logbook({"add", kGolden, kGolden});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kGolden + ": 4 new measurements, 0 already in the logbook\n" + kGolden +
                           ": 0 new measurements, 4 already in the logbook (the file was added "
                           "before)\n4 new measurements, 4 already in the logbook\nlogbook: "
                           "lb.sqlite\n");

    run = logbook({"list", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json rows = Json::parse(run.out);
    // The sample's 48 measurements plus the golden file's 4.
    ASSERT_EQ(rows.size(), size_t(kSampleValues + 4));
    for (const char* field :
         {"id", "instrument", "time", "kind", "protocol", "description", "group", "flagged"})
        EXPECT_TRUE(rows[0].contains(field)) << field;
    // Row 0 comes from the golden file, although the sample was added first, and row 4 from the
    // sample, so the list is not in the order of adding.
    EXPECT_EQ(rows[0]["instrument"], "");  // the data file's: no instrument named
    EXPECT_EQ(rows[0]["time"], "2020-06-01T08:00:00");
    EXPECT_EQ(rows[4]["instrument"], "Verdimet-7");
    EXPECT_EQ(rows[4]["kind"], "TMeasureValue");
    EXPECT_EQ(rows[4]["protocol"], "LC1");

    // The export of the sample's measurements is the table of the sample, row for row.
    ASSERT_EQ(runCli({"table", "--image", kSample, "-o", "table.csv"}).status, 0);
    // The instrument filter leaves only the sample's 48 measurements, so this export must equal,
    // byte for byte, the table written straight from the sample image.
    run = logbook({"export", "-o", "lb.csv", "--instrument", "Verdimet-7"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Table written: 48 measurements, 143 reading and result columns\n");
    EXPECT_EQ(readFile("lb.csv"), readFile("table.csv"));

    // The reason is stored with the flag and shown by the list below.
    run = logbook({"flag", "--id", "7", "--reason", "leaf moved"});
    EXPECT_EQ(run.out, "1 measurement flagged\n");
    // A plain list hides flagged measurements: 52 − 1 = 51.
    EXPECT_EQ(listed({}).size(), size_t(kSampleValues + 3));
    // Only the flagged measurement appears, with its reason in brackets, and the count line says
    // one.
    run = logbook({"list", "--flagged", "only"});
    EXPECT_NE(run.out.find("[flagged: leaf moved]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 measurement\n"), std::string::npos) << run.out;

    // Any filter can choose the measurements to group; the protocol matches 2 of them.
    run = logbook({"group", "control", "--protocol", "OJIP"});
    EXPECT_EQ(run.out, "2 measurements put in the group control\n");
    // The group filter must return exactly the ids, in the same order, that the protocol filter
    // does.
    EXPECT_EQ(listed({"--group", "control"}), listed({"--protocol", "OJIP"}));
    // An empty group name takes the chosen measurement out of its group.
    run = logbook({"group", "", "--id", "45"});
    EXPECT_EQ(run.out, "1 measurement taken out of their group\n");
    run = logbook({"flag", "--clear", "--id", "7"});
    EXPECT_EQ(run.out, "1 measurement no longer flagged\n");
    // With the flag cleared nothing is hidden, so the total after "of" is all 52 while the limit
    // prints only 2.
    run = logbook({"list", "--limit", "2"});
    EXPECT_NE(run.out.find("2 measurements of 52\n"), std::string::npos) << run.out;
}

// The command line's options make the filter the window's filter bar makes.
TEST_F(LogbookCliTest, TheFiltersAreTheLogbookWindows) {
    // The sample and the golden file again: 52 measurements.
    ASSERT_EQ(logbook({"add", "--image", kSample, "--instrument", "Verdimet-7"}).status, 0);
    ASSERT_EQ(logbook({"add", kGolden}).status, 0);
    {
        // The braces end this TLogbook before any CLI run opens the same file.
        TLogbook book("lb.sqlite");
        // The text case "PLOT 4" finds these 3, so the text filter ignores case.
        book.setDescription({1, 2, 3}, "Plot 4 shade");
        // Id 6 is also flagged below and hidden by default, so "--group dry" finds 2 and "--group"
        // with an empty name (in no group) finds 50 − 2 = 48.
        book.setGroup({5, 6, 50}, "dry");
        // With 6 and 7 flagged the unfiltered list shows 52 − 2 = 50, and "--flagged only" shows
        // just these 2.
        book.flag({6, 7}, "wet");
    }
    struct Case {
        std::vector<std::string> options;
        TLogbookFilter filter;
        size_t rows;
    };
    // Starts from a default filter and applies one change; the lambdas set two fields in one
    // statement with the comma operator.
    auto with = [](auto change) {
        TLogbookFilter filter;
        change(filter);
        return filter;
    };
    // Each case pairs options with the filter they must mean and the rows it gives. An empty group
    // selects measurements in no group, while an empty instrument filters nothing and gives the
    // same 50 as no options.
    const Case cases[] = {
        {{}, {}, 50},
        {{"--protocol", "OJIP"}, with([](auto& f) { f.protocol = "OJIP"; }), 2},
        {{"--from", "2024-05-15", "--to", "2024-05-15T07:45"},
         with([](auto& f) { f.from = "2024-05-15", f.to = "2024-05-15T07:45"; }),
         3},
        {{"--text", "PLOT 4"}, with([](auto& f) { f.text = "PLOT 4"; }), 3},
        {{"--group", "dry"}, with([](auto& f) { f.group = "dry"; }), 2},
        {{"--group", ""}, with([](auto& f) { f.group = ""; }), 48},
        {{"--flagged", "only"}, with([](auto& f) { f.flagged = TFlaggedRows::only; }), 2},
        {{"--flagged", "shown", "--instrument", "Verdimet-7"},
         with([](auto& f) { f.flagged = TFlaggedRows::shown, f.instrument = "Verdimet-7"; }),
         48},
        {{"--instrument", ""}, with([](auto& f) { f.instrument = ""; }), 50},
        {{"--id", "6", "--id", "8"},
         with([](auto& f) {
             // Ids named on the command line show flagged measurements too, hence shown here; the
             // last case's explicit "--flagged hidden" maps to a filter with only the ids set, and
             // id 6, being flagged, yields 0 rows.
             f.ids = {6, 8}, f.flagged = TFlaggedRows::shown;
         }),
         2},
        {{"--id", "6", "--flagged", "hidden"}, with([](auto& f) { f.ids = {6}; }), 0},
    };
    // A second handle on the same file answers each filter directly through the library.
    TLogbook book("lb.sqlite", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const std::vector<int64_t> ids = listed(c.options);
        // The CLI and TLogbook::ids must give the same ids in the same order.
        EXPECT_EQ(ids, book.ids(c.filter));
        EXPECT_EQ(ids.size(), c.rows);
    }
}

TEST_F(LogbookCliTest, WhatCannotBeDoneIsOneLine) {
    // Not an SQLite file; it is used as a logbook below and must come through byte for byte.
    testing_support::writeFile("notes.txt", std::string(4096, 'n'));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    // Status 1 for a request that fails while being carried out, 2 for a command line that names
    // no measurements; either way stderr gets exactly one line.
    const Case cases[] = {
        {{"logbook", "--logbook", "missing.sqlite", "list"},
         1,
         "verdimet-cli: There is no logbook 'missing.sqlite' yet: add measurements to it first\n"},
        {{"logbook", "--logbook", "notes.txt", "add", kGolden},
         1,
         "verdimet-cli: 'notes.txt' is no Verdimet logbook: it is not an SQLite database; it was "
         "left as it is\n"},
        {{"logbook", "--logbook", "lb.sqlite", "add", "nowhere.dat"},
         1,
         "verdimet-cli: '" + dir.file("nowhere.dat") +
             "' cannot be added: Cannot read file 'nowhere.dat' (No such file or directory)\n"},
        {{"logbook", "--logbook", "lb.sqlite", "list", "--from", "May"},
         1,
         "verdimet-cli: The from time 'May' is no date: write it as YYYY-MM-DD or "
         "YYYY-MM-DDThh:mm:ss (shorter forms such as 2024-05 take the whole month)\n"},
        {{"logbook", "--logbook", "lb.sqlite", "flag", "--reason", "all of them"},
         2,
         "verdimet-cli: name the measurements with --id or a filter (--from, --to, "
         "--instrument, --protocol, --text, --group)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Full argument lists, since two cases name a logbook other than lb.sqlite.
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.error);
    }
    // Adding to a file that is no logbook leaves it as it was.
    EXPECT_EQ(readFile("notes.txt"), std::string(4096, 'n'));
    // Listing a logbook that does not exist does not create it.
    EXPECT_FALSE(std::filesystem::exists("missing.sqlite"));
}

}  // namespace
}  // namespace verdimet
