// The logbook: every measurement the user has downloaded or added, across instruments and
// seasons, in one SQLite file ($XDG_DATA_HOME/verdimet/logbook.sqlite). It takes what the record
// walk makes (values with their readings, results, transients and positions) and never decodes
// on its own. Description, group and flag are the logbook's own: no source file is rewritten.
// The desktop program and the command line may use one file at the same time. A TLogbook is
// used by one thread at a time: a worker that adds opens a TLogbook of its own on the same file.
//
//     TLogbook logbook(defaultLogbookPath());
//     TAddSummary added = logbook.add(*document.walk, source);    // one transaction
//     TLogbookFilter filter;
//     filter.protocol = "OJIP";
//     filter.from = "2024-05";
//     int64_t rows = logbook.count(filter);
//     auto page = logbook.rows(filter, {}, {.limit = 100});
//     auto before = logbook.setGroup({page[0].id}, "drought");   // an undo: restore(before)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/timestamp.h"
#include "logbook/logbook_filter.h"
#include "logbook/sqlite_database.h"

namespace verdimet {

class TRecordWalk;

// $XDG_DATA_HOME/verdimet/logbook.sqlite (~/.local/share/verdimet/logbook.sqlite without it).
std::string defaultLogbookPath();

// A reading or result of a logged measurement.
struct TLogbookFigure {
    std::string name, unit;
    std::string text;             // as the grid showed it
    std::optional<double> value;  // none for a word and a figure not finite
    bool result = false;          // computed, not read
    // The table's column: the name, followed by " [unit]" when there is a unit.
    std::string column() const;
};

// A row of the logbook's list.
struct TLogbookEntry {
    int64_t id = 0;
    std::string instrument;  // the identity; "" when not known
    TPackedTime stamp = 0;   // the instrument's time stamp
    std::string time;        // the same as ISO 8601
    std::string kind;        // the value's class
    std::string protocol;    // the protocol's name, or the reading's title
    std::string description, group;
    std::optional<double> latitude, longitude;  // decimal degrees
    bool flagged = false;
    std::string flagReason;
    int64_t sourceId = 0;
    int sourceIndex = 0;  // the value's number in its source
    // The page's parameters, in the order asked for; none where the measurement has no such
    // reading or result.
    std::vector<std::optional<TLogbookFigure>> parameters;
};

// A measurement opened whole: what a table export, the statistics or a record view need.
struct TLoggedMeasurement {
    TLogbookEntry entry;
    std::vector<TLogbookFigure> figures;  // in the order of the value's cell
    std::vector<int32_t> times;           // the transient: microseconds from the start
    std::vector<int32_t> levels;          // and the signal at those times
    std::vector<uint8_t> raw;             // the value's entries in the instrument's memory image
};

// Where added values come from.
struct TLogbookSource {
    std::string path;             // the file, made absolute
    std::string sha256;           // of its bytes, hexadecimal
    bool image = false;           // a raw memory image (a download archive's), not a data file
    std::string instrument;       // the identity; "" when not known
    std::string configuration;    // fingerprint of the formulas in force
    std::vector<uint8_t> nTable;  // the record's N-table in its stored form; empty when none
};

struct TAddSummary {
    int added = 0;             // new measurements
    int present = 0;           // measurements that were there already
    bool sourceKnown = false;  // the same file of the same instrument had been added before
    int leftOut = 0;  // values the walk left out (their data or formulas failed): not added
};

enum class TLogbookColumn {
    id,
    time,
    instrument,
    kind,
    protocol,
    description,
    group,
    flagged,
    parameter
};

struct TLogbookOrder {
    TLogbookColumn column = TLogbookColumn::time;
    bool descending = false;
    std::string parameter;  // the reading or result sorted by, for TLogbookColumn::parameter
};

struct TLogbookPage {
    int limit = 256;
    // The rows that follow this row of the previous page in the order (fast at any depth), or
    // else the rows after skipping `offset`. A parameter order pages by offset only.
    std::optional<TLogbookEntry> after;
    int64_t offset = 0;
    std::vector<std::string> parameters;  // readings or results to fetch with each row
};

// The logbook's own marks of a measurement, as they were before an edit.
struct TMeasurementMarks {
    int64_t id = 0;
    std::string description, group;
    bool flagged = false;
    std::string flagReason;
};

class TLogbook {
  public:
    // Opens the logbook, making it (and, for the default path, its folder) when create is true
    // and it is not there; brings an older logbook up to date. Raises for a file that is no
    // logbook or is newer than this program, and leaves such a file untouched.
    explicit TLogbook(const std::string& path, bool create = true);

    const std::string& path() const { return db_.path(); }
    TSqlDatabase& database() { return db_; }

    // The source added before with this SHA-256 and instrument, with the values it gave.
    std::optional<int> knownSource(const std::string& sha256, const std::string& instrument);
    // Adds every value of the walk that is not there yet (the same instrument, time, kind and
    // raw bytes), in one transaction: when anything fails, nothing is added. progress, when
    // given, is told after each value how many of how many are done.
    using TAddProgress = std::function<void(size_t done, size_t total)>;
    TAddSummary add(const TRecordWalk& walk, const TLogbookSource& source,
                    const TAddProgress& progress = {});

    int64_t count(const TLogbookFilter& filter);
    std::vector<TLogbookEntry> rows(const TLogbookFilter& filter, const TLogbookOrder& order,
                                    const TLogbookPage& page);
    // Every measurement the filter takes, in time order.
    std::vector<int64_t> ids(const TLogbookFilter& filter);
    // The measurements with their figures (and, when asked, transients and raw bytes), in the
    // order of the ids; ids that are not there are left out.
    std::vector<TLoggedMeasurement> measurements(const std::vector<int64_t>& ids,
                                                 bool withCurves = true);
    // What the filter bar offers: the instruments, protocols, kinds or groups that occur; the
    // names of every reading and result for TLogbookColumn::parameter.
    std::vector<std::string> choices(TLogbookColumn column);

    // Edits of the logbook's own marks, each one transaction; each returns the marks the
    // measurements had, for an undo.
    std::vector<TMeasurementMarks> setDescription(const std::vector<int64_t>& ids,
                                                  const std::string& text);
    std::vector<TMeasurementMarks> setGroup(const std::vector<int64_t>& ids,
                                            const std::string& group);
    std::vector<TMeasurementMarks> flag(const std::vector<int64_t>& ids, const std::string& reason);
    std::vector<TMeasurementMarks> unflag(const std::vector<int64_t>& ids);
    // Puts the marks back (an undo, or a redo of what an edit returned).
    void restore(const std::vector<TMeasurementMarks>& marks);

  private:
    std::vector<TMeasurementMarks> marks(const std::vector<int64_t>& ids);
    std::vector<TMeasurementMarks> update(const std::vector<int64_t>& ids, const char* sql,
                                          const std::string& text);
    void fetchParameters(std::vector<TLogbookEntry>& rows, const std::vector<std::string>& names);

    TSqlDatabase db_;
};

}  // namespace verdimet
