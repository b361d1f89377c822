/*
 * Tests opening and upgrading logbook files. A new file gets the current schema version, the
 * logbook's application id, foreign keys and the WAL journal. A fixture of each earlier version is
 * brought up to date with its content kept, migration steps run in one transaction, and files that
 * are no logbook or come from a newer version are refused unchanged. The fixtures live in the
 * source tree, and each test works on a copy in the temporary dir.
 */
#include "logbook/logbook_schema.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "logbook/logbook.h"
#include "logbook/logbook_fixture.h"

namespace verdimet {
namespace {

namespace fs = std::filesystem;
using testing_support::errorText;
using testing_support::fieldRecord;
using testing_support::kFieldValues;
using testing_support::LogbookTest;
using testing_support::readFile;

// VERDIMET_SOURCE_DIR is supplied by the build, so the tests find the fixtures wherever they run.
const fs::path kFixtures = fs::path(VERDIMET_SOURCE_DIR) / "tests/logbook/fixtures";

fs::path fixtureOf(int version) {
    // Version 3, for example, maps to logbook-v3.sqlite.
    return kFixtures / ("logbook-v" + std::to_string(version) + ".sqlite");
}

// Every file in the folder, with its bytes.
std::map<std::string, std::string> folderContent(const fs::path& folder) {
    // The map is ordered by file name, so two snapshots are equal only when they have the same
    // names with the same bytes.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

class LogbookSchemaTest : public LogbookTest {
  protected:
    // A copy of a fixture to work on.
    std::string copyOf(const fs::path& fixture) {
        const std::string copy = dir.file(fixture.filename().string());
        // Overwriting lets one test copy the same fixture twice, as the migration test does with
        // version 1.
        fs::copy_file(fixture, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
};

TEST_F(LogbookSchemaTest, ANewFileBecomesALogbookOfTheCurrentVersion) {
    TLogbook logbook(dir.file("new.sqlite"));
    TSqlDatabase& db = logbook.database();
    EXPECT_EQ(db.queryInteger("PRAGMA user_version"), logbookSchemaVersion());
    EXPECT_EQ(db.queryInteger("PRAGMA application_id"), kLogbookApplicationId);
    EXPECT_EQ(db.queryInteger("PRAGMA foreign_keys"), 1);
    TSqlStatement mode(db, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");

    // A second program opening it finds nothing to do; a list of one that is not there is refused.
    TLogbook second(dir.file("new.sqlite"), false);
    EXPECT_EQ(second.count({}), 0);
    EXPECT_EQ(errorText([&] { TLogbook missing(dir.file("missing.sqlite"), false); }),
              "There is no logbook '" + dir.file("missing.sqlite") +
                  "' yet: add measurements to it first");
    EXPECT_FALSE(fs::exists(dir.file("missing.sqlite")));
}

// The fixture of the current version is written by this test when VERDIMET_UPDATE_FIXTURES=1
// (commit it whenever the schema gets a new version); every fixture of an earlier version stays.
TEST_F(LogbookSchemaTest, EveryEarlierVersionIsBroughtUpToDateWithItsContent) {
    const fs::path current = fixtureOf(logbookSchemaVersion());
    if (std::getenv("VERDIMET_UPDATE_FIXTURES")) {
        TLogbook logbook(dir.file("made.sqlite"));
        auto record = fieldRecord(1);
        add(logbook, record);
        logbook.setGroup({1, 2}, "control");
        logbook.flag({3}, "leaf moved");
        // VACUUM INTO writes a compact copy of the database to the fixture path.
        TSqlStatement(logbook.database(), "VACUUM INTO ?1").bind(1, current.string()).run();
    }
    ASSERT_TRUE(fs::exists(current)) << "write it with VERDIMET_UPDATE_FIXTURES=1";

    // Every fixture holds the same content: day 1, with ids 1 and 2 in group control and id 3
    // flagged.
    for (int version = 1; version <= logbookSchemaVersion(); ++version) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(fs::exists(fixtureOf(version)));
        TLogbook logbook(copyOf(fixtureOf(version)));
        EXPECT_EQ(logbook.database().queryInteger("PRAGMA user_version"), logbookSchemaVersion());
        TLogbookFilter all;
        all.flagged = TFlaggedRows::shown;
        const auto logged = logbook.measurements(logbook.ids(all));
        ASSERT_EQ(logged.size(), size_t(kFieldValues));
        EXPECT_EQ(logged[0].entry.group, "control");
        EXPECT_EQ(logged[0].entry.description, "plot 1 leaf 1");
        EXPECT_EQ(logged[1].figures.at(0).column(), "Temperature [°C]");
        EXPECT_TRUE(logged[2].entry.flagged);
        EXPECT_EQ(logged[2].entry.flagReason, "leaf moved");
        EXPECT_EQ(logged[2].levels, (std::vector<int32_t>{40, 7}));
        // What was there is still a measurement once: adding it again adds nothing.
        auto record = fieldRecord(1);
        // The duplicate check still finds every value after the upgrade.
        EXPECT_EQ(add(logbook, record).added, 0);
    }
}

void addColour(TSqlDatabase& db) {
    // The default fills the new column for rows that already exist, so all six stored rows read
    // 'green'.
    db.exec("ALTER TABLE measurements ADD COLUMN colour TEXT NOT NULL DEFAULT 'green'");
}

void failHalfway(TSqlDatabase& db) {
    // The first statement succeeds and the second fails, so a rollback must also remove table
    // half.
    db.exec("CREATE TABLE half (a); INSERT INTO nowhere VALUES (1)");
}

// The steps a file lacks run in one transaction: all of them, or none when one fails.
TEST_F(LogbookSchemaTest, MigrationStepsRunTogetherFromTheVersionTheFileHas) {
    std::vector<TSchemaStep> steps = logbookSchemaSteps();
    const int last = logbookSchemaVersion();
    steps.push_back({last + 1, addColour});
    {
        TSqlDatabase db(copyOf(fixtureOf(1)));
        // The copy is at version 1, so every step above it runs, up to last + 1.
        prepareLogbook(db, steps);
        EXPECT_EQ(db.queryInteger("PRAGMA user_version"), last + 1);
        EXPECT_EQ(db.queryInteger("SELECT count(*) FROM measurements WHERE colour = 'green'"),
                  kFieldValues);
    }
    steps.push_back({last + 2, failHalfway});
    TSqlDatabase db(copyOf(fixtureOf(1)));
    // The failing step undoes the whole run: the file stays at version 1, with no colour column
    // and no table half, even though the earlier steps had succeeded.
    EXPECT_NE(errorText([&] { prepareLogbook(db, steps); }).find("no such table: nowhere"),
              std::string::npos);
    EXPECT_EQ(db.queryInteger("PRAGMA user_version"), 1);
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM pragma_table_info('measurements') WHERE "
                              "name = 'colour'"),
              0);
    EXPECT_EQ(db.queryInteger("SELECT count(*) FROM sqlite_schema WHERE name = 'half'"), 0);
}

TEST_F(LogbookSchemaTest, AFileThatIsNoLogbookOrIsNewerIsRefusedUntouched) {
    fs::create_directories("files");
    // 5000 bytes of text that are not an SQLite database.
    testing_support::writeFile("files/notes.txt", std::string(5000, 'x'));
    {
        // The block closes each database before the snapshot. other has no logbook marks, marked
        // has a different application id, and newer is a real logbook with its version set one
        // higher.
        TSqlDatabase other("files/other.sqlite");
        other.exec("CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ada')");
        TSqlDatabase marked("files/marked.sqlite");
        marked.exec("PRAGMA application_id = 1234");
        TLogbook newer("files/newer.sqlite");
        newer.database().exec(
            ko::formatText("PRAGMA user_version = %d", logbookSchemaVersion() + 1).c_str());
    }
    const auto before = folderContent("files");
    const std::string newer = ko::formatText(
        "The logbook 'files/newer.sqlite' was written by a newer Verdimet (logbook version %d; "
        "this program reads up to %d): update the program to use it; it was left as it is",
        logbookSchemaVersion() + 1, logbookSchemaVersion());
    struct Case {
        const char* file;
        std::string error;
    };
    const Case cases[] = {
        {"files/notes.txt",
         "'files/notes.txt' is no Verdimet logbook: it is not an SQLite database; it was left "
         "as it is"},
        {"files/other.sqlite",
         "'files/other.sqlite' is no Verdimet logbook: it is another program's SQLite database; "
         "it was left as it is"},
        {"files/marked.sqlite",
         "'files/marked.sqlite' is no Verdimet logbook: it is another program's SQLite "
         "database; it was left as it is"},
        {"files/newer.sqlite", newer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(errorText([&] { TLogbook logbook(c.file); }), c.error);
    }
    // Refusing a file leaves the folder with the same files and the same bytes.
    EXPECT_EQ(folderContent("files"), before);
}

}  // namespace
}  // namespace verdimet
