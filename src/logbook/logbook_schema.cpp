/*
 * Creates and upgrades the logbook's SQLite schema. prepareLogbook reads the file's application
 * id, user_version and object count through readState, and refuseForeign rejects a foreign or
 * newer file before anything is written. It then turns on WAL and foreign keys. When the version
 * is behind, it takes the write lock, checks again and applies every step above the file's version
 * in one transaction, then writes the new version. A file whose application id, version and object
 * count are all zero is treated as a new logbook. logbookSchemaSteps lists steps in ascending
 * version, and logbookSchemaVersion reads the last.
 */
#include "logbook/logbook_schema.h"

#include <sqlite3.h>

#include <string>

#include "foundation/log.h"

namespace verdimet {

namespace {

// Version 1: instruments, the files measurements came from, the measurements with the logbook's
// own marks (description, group, flag), their figures, transients and raw bytes, and the long
// view for analysis tools. Texts are UTF-8; times are the instrument's clock.
void createVersion1(TSqlDatabase& db) {
    // The whole version-1 script runs in one exec inside the upgrade transaction, so a failing
    // statement leaves no table behind. Measurements are unique by instrument, stamp, kind and raw
    // hash, so the same value taken from a second file collides with the first.
    db.exec(R"sql(
CREATE TABLE instruments (
    id INTEGER PRIMARY KEY,
    identity TEXT NOT NULL UNIQUE  -- as the instrument names itself; '' when not known
);

CREATE TABLE sources (
    id INTEGER PRIMARY KEY,
    instrument_id INTEGER NOT NULL REFERENCES instruments(id),
    path TEXT NOT NULL,
    sha256 TEXT NOT NULL,          -- of the file's bytes, hexadecimal
    kind TEXT NOT NULL CHECK (kind IN ('image', 'data file')),
    configuration TEXT NOT NULL,   -- fingerprint of the formulas the values were computed with
    added_at TEXT NOT NULL,        -- ISO 8601, UTC
    value_count INTEGER NOT NULL,  -- the values its walk gave
    ntable BLOB,                   -- the record's N-table as data files store it, if any
    UNIQUE (sha256, instrument_id)
);

CREATE TABLE measurements (
    id INTEGER PRIMARY KEY,
    instrument_id INTEGER NOT NULL REFERENCES instruments(id),
    source_id INTEGER NOT NULL REFERENCES sources(id),
    source_index INTEGER NOT NULL,  -- the value's number in its source, from 1
    stamp INTEGER NOT NULL,         -- the instrument's packed time stamp
    time TEXT NOT NULL,             -- the same as ISO 8601
    kind TEXT NOT NULL,             -- the value's class, e.g. TMeasureValue
    protocol TEXT NOT NULL,         -- the protocol's name, or the reading's title ("Fo")
    description TEXT NOT NULL DEFAULT '',
    group_name TEXT NOT NULL DEFAULT '',
    latitude REAL,
    longitude REAL,
    flagged INTEGER NOT NULL DEFAULT 0 CHECK (flagged IN (0, 1)),
    flag_reason TEXT NOT NULL DEFAULT '',
    raw_hash INTEGER NOT NULL,      -- the first 8 bytes of the raw bytes' SHA-256
    UNIQUE (instrument_id, stamp, kind, raw_hash)
);
CREATE INDEX measurements_by_time ON measurements (time);
CREATE INDEX measurements_by_protocol ON measurements (protocol, time);
CREATE INDEX measurements_by_instrument ON measurements (instrument_id, time);
CREATE INDEX measurements_by_group ON measurements (group_name, time);

CREATE TABLE names (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    unit TEXT NOT NULL,
    role TEXT NOT NULL CHECK (role IN ('reading', 'result')),
    UNIQUE (name, unit, role)
);

CREATE TABLE measurement_values (
    measurement_id INTEGER NOT NULL REFERENCES measurements(id),
    position INTEGER NOT NULL,  -- order in the value's cell
    name_id INTEGER NOT NULL REFERENCES names(id),
    value REAL,                 -- NULL for a word, and for a figure not finite
    text TEXT NOT NULL,         -- as the grid showed it
    PRIMARY KEY (measurement_id, position)
) WITHOUT ROWID;

CREATE TABLE transients (
    measurement_id INTEGER PRIMARY KEY REFERENCES measurements(id),
    sample_count INTEGER NOT NULL,
    times BLOB NOT NULL,    -- little-endian 32-bit integers: microseconds from the start
    signals BLOB NOT NULL   -- little-endian 32-bit integers: the instrument's readings
);

CREATE TABLE raw_data (
    measurement_id INTEGER PRIMARY KEY REFERENCES measurements(id),
    bytes BLOB NOT NULL     -- the value's entries in the instrument's memory image
);

CREATE VIEW values_long AS
SELECT m.id AS measurement, m.time AS time, i.identity AS instrument, m.kind AS kind,
       m.protocol AS protocol, m.description AS description, m.group_name AS "group",
       n.name AS name, v.value AS value, n.unit AS unit, n.role AS role, m.flagged AS flagged
FROM measurement_values v
JOIN measurements m ON m.id = v.measurement_id
JOIN instruments i ON i.id = m.instrument_id
JOIN names n ON n.id = v.name_id;
)sql");
}

// Appended to every refusal so the user knows the file was not touched.
const char* const kLeftAsItIs = "; it was left as it is";

// What the file is, read from its header and catalogue without writing anything.
struct TFileState {
    // objects counts the entries of sqlite_schema; together with zero id and version it tells an
    // empty file from a database with contents.
    int64_t applicationId, version, objects;
};

TFileState readState(TSqlDatabase& db) {
    try {
        // A file that is not SQLite fails on its first read. Only SQLITE_NOTADB becomes the
        // message below; other errors are rethrown unchanged.
        return {db.queryInteger("PRAGMA application_id"), db.queryInteger("PRAGMA user_version"),
                db.queryInteger("SELECT count(*) FROM sqlite_schema")};
    } catch (const TSqlError& e) {
        // The low byte is the primary result code; connections are opened with extended codes.
        if ((e.code & 0xFF) != SQLITE_NOTADB) throw;
        ko::raiseError("'%s' is no Verdimet logbook: it is not an SQLite database%s",
                       db.path().c_str(), kLeftAsItIs);
    }
}

void refuseForeign(const TSqlDatabase& db, const TFileState& state, int newest) {
    // A freshly created file reads zero for all three, so it passes and becomes a logbook.
    const bool empty = state.applicationId == 0 && state.version == 0 && state.objects == 0;
    // For example, a database with tables but application id 0 is refused as another program's.
    if (state.applicationId != kLogbookApplicationId && !empty)
        ko::raiseError("'%s' is no Verdimet logbook: it is another program's SQLite database%s",
                       db.path().c_str(), kLeftAsItIs);
    if (state.version > newest)
        ko::raiseError(
            "The logbook '%s' was written by a newer Verdimet (logbook version %d; this program "
            "reads up to %d): update the program to use it%s",
            db.path().c_str(), int(state.version), newest, kLeftAsItIs);
}

}  // namespace

const std::vector<TSchemaStep>& logbookSchemaSteps() {
    static const std::vector<TSchemaStep> steps = {
        {1, createVersion1},
    };
    return steps;
}

int logbookSchemaVersion() {
    // back() relies on the step list never being empty, which its one entry ensures.
    return logbookSchemaSteps().back().version;
}

void prepareLogbook(TSqlDatabase& db, const std::vector<TSchemaStep>& steps) {
    // An empty step list means version 0, so only empty files or version-0 logbooks pass.
    const int newest = steps.empty() ? 0 : steps.back().version;
    // Refusal comes before the journal mode change, which would itself write to the file.
    refuseForeign(db, readState(db), newest);

    // WAL lets the desktop program read while the command line writes. Where it cannot be had
    // (a file system without shared memory, another program switching it at the same moment)
    // SQLite keeps its rollback journal, which shares the file as well, only less smoothly.
    try {
        // A failure to switch is logged and the rollback journal stays in use.
        TSqlStatement(db, "PRAGMA journal_mode = WAL").step();
    } catch (const TSqlError& e) {
        ko::logMessage("prepareLogbook -> %s\n", e.what());
    }
    // Foreign keys are a per-connection setting, so each open sets them again.
    db.exec("PRAGMA foreign_keys = ON");
    // Already current: no lock is taken.
    if (db.queryInteger("PRAGMA user_version") == newest) return;

    // BEGIN IMMEDIATE holds the write lock from here, so a second program upgrading at the same
    // moment waits for this one.
    TSqlTransaction upgrade(db);
    const TFileState state = readState(db);  // another program may have upgraded it meanwhile
    refuseForeign(db, state, newest);
    // Another program finished the upgrade between the first check and the lock.
    if (state.version == newest) return;
    if (state.applicationId != kLogbookApplicationId)
        db.exec(ko::formatText("PRAGMA application_id = %d", kLogbookApplicationId).c_str());
    // A file at version 1 with steps 1, 2 and 3 runs 2 and 3; an empty file runs all.
    for (const TSchemaStep& step : steps)
        if (step.version > state.version) step.apply(db);
    // The version is a number of ours, never a text from outside.
    db.exec(ko::formatText("PRAGMA user_version = %d", newest).c_str());
    // If any step throws, commit is never reached and the transaction's destructor rolls back the
    // steps and the application id together.
    upgrade.commit();
}

}  // namespace verdimet
