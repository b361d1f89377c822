// The logbook's schema and its history. The file's PRAGMA user_version is the version of its
// schema; each step takes a logbook from the version before to its own. Whoever changes the
// schema adds a step (never edits one that shipped), and a fixture of the last version before it
// to the tests, so that every earlier logbook is brought up to date the same way.
//
// A file that is no logbook (not SQLite, or another program's database) or one from a newer
// program is refused before anything is written to it.
#pragma once

#include <cstdint>
#include <vector>

#include "logbook/sqlite_database.h"

namespace verdimet {

// PRAGMA application_id of a logbook: "VMLB".
inline constexpr int32_t kLogbookApplicationId = 0x564D4C42;

struct TSchemaStep {
    int version;                      // the version the step brings a logbook to
    void (*apply)(TSqlDatabase& db);  // runs inside the upgrade's transaction
};

// Every step from an empty file to the current schema, in order (versions 1, 2, ...).
const std::vector<TSchemaStep>& logbookSchemaSteps();
// The version the program writes: the last step's.
int logbookSchemaVersion();

// Refuses a file that is no logbook or is newer than the steps know, untouched; otherwise turns
// on WAL and foreign keys and runs the steps the file lacks, all in one transaction (another
// program that upgrades the same file first leaves nothing to do). A failing step leaves the
// file as it was.
void prepareLogbook(TSqlDatabase& db, const std::vector<TSchemaStep>& steps = logbookSchemaSteps());

}  // namespace verdimet
