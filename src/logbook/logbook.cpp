/*
 * Reads and edits a logbook kept in an SQLite database: the constructor checks or makes the file's
 * place and opens it, and every other method runs SQL on db_ through TSqlStatement. count, ids and
 * rows share filterCondition, whose SQL text and parameters bindAll binds in order. rows adds
 * ordering and paging, and fetchParameters then fills the chosen parameter figures of each entry.
 * Sets of ids travel as one parameter built by idList and unpacked with json_each. Each edit reads
 * the affected marks and changes them in one transaction, returning the old marks so that restore
 * can put them back.
 */
#include "logbook/logbook.h"

#include <filesystem>
#include <map>

#include "data/formula_list.h"
#include "foundation/user_folders.h"
#include "logbook/logbook_schema.h"

namespace verdimet {

namespace fs = std::filesystem;

namespace {

// The default logbook's folder is made for it; any other path must lie in a folder that exists.
const std::string& usablePath(const std::string& path, bool create) {
    // With create false, a path whose existence cannot be checked counts as missing and raises
    // too.
    std::error_code error;
    if (!create && !fs::exists(path, error))
        ko::raiseError("There is no logbook '%s' yet: add measurements to it first", path.c_str());
    // Only the default path gets its folder made; for any other path the folder is left as it is.
    // A folder that already exists is no error.
    if (create && path == defaultLogbookPath()) {
        fs::create_directories(fs::path(path).parent_path(), error);
        if (error)
            ko::raiseError("Cannot make the folder of the logbook '%s': %s", path.c_str(),
                           error.message().c_str());
    }
    return path;
}

void bindAll(TSqlStatement& statement, const std::vector<TSqlValue>& values, int first = 1) {
    for (size_t i = 0; i < values.size(); ++i) {
        // Placeholders are numbered from first, one per value in order: values {"x", 5} bind "x"
        // to ?1 and 5 to ?2.
        if (values[i].isText)
            statement.bind(first + int(i), values[i].text);
        else
            statement.bind(first + int(i), values[i].number);
    }
}

// These columns are in the order readEntry reads them by index, 0 to 13; a change to one needs the
// same change to the other.
const char* const kEntryColumns =
    "m.id, i.identity, m.stamp, m.time, m.kind, m.protocol, m.description, m.group_name, "
    "m.latitude, m.longitude, m.flagged, m.flag_reason, m.source_id, m.source_index";

TLogbookEntry readEntry(const TSqlStatement& row) {
    TLogbookEntry entry;
    entry.id = row.integer(0);
    entry.instrument = row.text(1);
    entry.stamp = TPackedTime(row.integer(2));
    entry.time = row.text(3);
    entry.kind = row.text(4);
    entry.protocol = row.text(5);
    entry.description = row.text(6);
    entry.group = row.text(7);
    entry.latitude = row.optionalReal(8);
    entry.longitude = row.optionalReal(9);
    entry.flagged = row.integer(10) != 0;
    entry.flagReason = row.text(11);
    entry.sourceId = row.integer(12);
    entry.sourceIndex = int(row.integer(13));
    return entry;
}

// The figure of a row of "n.name, n.unit, n.role, v.value, v.text" from `first` on.
TLogbookFigure readFigure(const TSqlStatement& row, int first) {
    TLogbookFigure figure;
    figure.name = row.text(first);
    figure.unit = row.text(first + 1);
    // Only the role "result" marks a result; any other role reads as false.
    figure.result = row.text(first + 2) == "result";
    figure.value = row.optionalReal(first + 3);
    figure.text = row.text(first + 4);
    return figure;
}

// The little-endian 32-bit integers of a blob.
std::vector<int32_t> integers(const std::vector<uint8_t>& blob) {
    // Trailing bytes beyond a multiple of four are ignored; bytes 01 00 00 00 FF FF FF FF give {1,
    // -1}.
    std::vector<int32_t> values(blob.size() / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        const uint8_t* p = blob.data() + 4 * i;
        values[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                            uint32_t(p[3]) << 24);
    }
    return values;
}

// The column a list is sorted by; a parameter's value comes from its figure.
const char* orderExpression(TLogbookColumn column) {
    switch (column) {
        case TLogbookColumn::id:
            return "m.id";
        case TLogbookColumn::time:
            return "m.time";
        case TLogbookColumn::instrument:
            return "i.identity";
        case TLogbookColumn::kind:
            return "m.kind";
        case TLogbookColumn::protocol:
            return "m.protocol";
        case TLogbookColumn::description:
            return "m.description";
        case TLogbookColumn::group:
            return "m.group_name";
        case TLogbookColumn::flagged:
            return "m.flagged";
        case TLogbookColumn::parameter:
            // The subquery's "?" is the parameter's name, bound by rows. When the name occurs more
            // than once in a measurement, the lowest position gives the value, and a measurement
            // without it sorts as NULL.
            return "(SELECT v.value FROM measurement_values v JOIN names n ON n.id = v.name_id "
                   "WHERE v.measurement_id = m.id AND n.name = ? ORDER BY v.position LIMIT 1)";
    }
    // Reached only for a value outside the enumeration.
    return "m.time";
}

// The sort column's value of a row, where the next page starts.
TSqlValue orderValue(TLogbookColumn column, const TLogbookEntry& row) {
    switch (column) {
        case TLogbookColumn::id:
            return row.id;
        case TLogbookColumn::instrument:
            return row.instrument;
        case TLogbookColumn::kind:
            return row.kind;
        case TLogbookColumn::protocol:
            return row.protocol;
        case TLogbookColumn::description:
            return row.description;
        case TLogbookColumn::group:
            return row.group;
        case TLogbookColumn::flagged:
            return int64_t(row.flagged);
        case TLogbookColumn::time:
        case TLogbookColumn::parameter:
            break;
    }
    // Time, and the parameter column, for which rows never asks for this value, fall back to the
    // time text.
    return row.time;
}

}  // namespace

std::string defaultLogbookPath() {
    const std::string user = ko::userDataFolder();
    // Without a user data folder, the path is relative to the working folder:
    // "./.local/share/verdimet/logbook.sqlite".
    return (user.empty() ? "./.local/share/verdimet" : user) + "/logbook.sqlite";
}

std::string TLogbookFigure::column() const {
    // Example: name "Ca" with unit "mg/L" gives "Ca [mg/L]"; without a unit, just "Ca".
    return unit.empty() ? name : name + " [" + unit + "]";
}

TLogbook::TLogbook(const std::string& path, bool create) : db_(usablePath(path, create), create) {
    prepareLogbook(db_);
    // An add of a whole memory image changes some 25 MB of pages: with room for them in memory
    // (32 MiB at most) they are written once, at the commit, not spilled to the log and again.
    db_.exec("PRAGMA cache_size = -32768");
}

std::optional<int> TLogbook::knownSource(const std::string& sha256, const std::string& instrument) {
    TSqlStatement query(db_,
                        "SELECT s.value_count FROM sources s JOIN instruments i ON i.id = "
                        "s.instrument_id WHERE s.sha256 = ?1 AND i.identity = ?2");
    query.bind(1, sha256).bind(2, instrument);
    // A source counts as known only for this instrument: the same hash stored for another
    // instrument gives nullopt.
    if (!query.step()) return std::nullopt;
    return int(query.integer(0));
}

int64_t TLogbook::count(const TLogbookFilter& filter) {
    const TSqlCondition condition = filterCondition(filter);
    TSqlStatement query(db_, "SELECT count(*) FROM measurements m WHERE " + condition.sql);
    bindAll(query, condition.parameters);
    return query.step() ? query.integer(0) : 0;
}

std::vector<TLogbookEntry> TLogbook::rows(const TLogbookFilter& filter, const TLogbookOrder& order,
                                          const TLogbookPage& page) {
    TSqlCondition condition = filterCondition(filter);
    std::vector<TSqlValue> parameters;
    const std::string column = orderExpression(order.column);
    const bool byParameter = order.column == TLogbookColumn::parameter;
    const char* direction = order.descending ? " DESC" : "";
    std::string sql = std::string("SELECT ") + kEntryColumns +
                      " FROM measurements m JOIN instruments i ON i.id = m.instrument_id WHERE " +
                      condition.sql;
    parameters = std::move(condition.parameters);
    // Keyset paging: with page.after set, the page starts past that row, compared by sort value
    // and then id, so rows with equal sort values are neither skipped nor repeated, and the offset
    // is forced to 0. Ordering by a parameter ignores page.after and pages by page.offset alone.
    if (page.after && !byParameter) {
        const char* beyond = order.descending ? " < " : " > ";
        // Example: ascending by kind after the row with kind "A" and id 7 adds "AND (m.kind, m.id)
        // > (?, ?)" bound to "A" and 7; descending uses "<". Sorting by id needs only the id.
        if (order.column == TLogbookColumn::id) {
            sql += std::string(" AND m.id") + beyond + "?";
        } else {
            sql += " AND (" + column + ", m.id)" + beyond + "(?, ?)";
            parameters.push_back(orderValue(order.column, *page.after));
        }
        parameters.push_back(page.after->id);
    }
    // The id tie-break takes the sort column's direction, which keeps it in step with the
    // row-value comparison above.
    sql += " ORDER BY " + column + direction + ", m.id" + direction + " LIMIT ? OFFSET ?";
    // Parameters are pushed in the order their placeholders appear in the SQL: the filter's, then
    // the keyset pair or id, then the name in the ORDER BY subquery, then LIMIT and OFFSET.
    if (byParameter) parameters.push_back(order.parameter);
    parameters.push_back(int64_t(page.limit));
    parameters.push_back(page.after && !byParameter ? 0 : page.offset);

    TSqlStatement query(db_, sql);
    bindAll(query, parameters);
    std::vector<TLogbookEntry> entries;
    while (query.step())
        entries.push_back(readEntry(query));
    if (!page.parameters.empty()) fetchParameters(entries, page.parameters);
    return entries;
}

void TLogbook::fetchParameters(std::vector<TLogbookEntry>& entries,
                               const std::vector<std::string>& names) {
    std::map<int64_t, TLogbookEntry*> byId;
    std::vector<int64_t> ids;
    for (TLogbookEntry& entry : entries) {
        // Every entry gets one empty slot per requested name, so a name without a value in that
        // measurement stays nullopt.
        entry.parameters.assign(names.size(), std::nullopt);
        byId[entry.id] = &entry;
        ids.push_back(entry.id);
    }
    std::map<std::string, size_t> slot;
    std::string placeholders;
    for (size_t i = 0; i < names.size(); ++i) {
        // When a name is requested twice, emplace keeps its first index, so its figures land in
        // the first slot and the later slot stays empty.
        slot.emplace(names[i], i);
        // Three names give "?, ?, ?". The bare "?" in json_each(?) is number 1, so these become 2
        // and on, as the binding below assumes.
        placeholders += i ? ", ?" : "?";
    }
    TSqlStatement query(db_,
                        "SELECT v.measurement_id, n.name, n.unit, n.role, v.value, v.text FROM "
                        "measurement_values v JOIN names n ON n.id = v.name_id WHERE "
                        "v.measurement_id IN (SELECT value FROM json_each(?)) AND n.name IN (" +
                            placeholders + ") ORDER BY v.measurement_id, v.position");
    query.bind(1, idList(ids));
    for (size_t i = 0; i < names.size(); ++i)
        query.bind(int(i) + 2, names[i]);
    while (query.step()) {
        // The query is restricted to these ids and names, so both at() lookups find each row's
        // entry and slot.
        TLogbookEntry& entry = *byId.at(query.integer(0));
        auto& parameter = entry.parameters[slot.at(query.text(1))];
        if (!parameter) parameter = readFigure(query, 1);  // a name twice in a cell: the first
    }
}

std::vector<int64_t> TLogbook::ids(const TLogbookFilter& filter) {
    const TSqlCondition condition = filterCondition(filter);
    TSqlStatement query(
        db_, "SELECT m.id FROM measurements m WHERE " + condition.sql + " ORDER BY m.time, m.id");
    bindAll(query, condition.parameters);
    std::vector<int64_t> found;
    while (query.step())
        found.push_back(query.integer(0));
    return found;
}

std::vector<TLoggedMeasurement> TLogbook::measurements(const std::vector<int64_t>& ids,
                                                       bool withCurves) {
    const std::string list = idList(ids);
    std::vector<TLoggedMeasurement> found;
    std::map<int64_t, size_t> at;
    // Entries come back in the order of ids, since j.key is json_each's array index; ids without a
    // measurement are left out.
    TSqlStatement entries(db_, std::string("SELECT ") + kEntryColumns +
                                   " FROM json_each(?1) j JOIN measurements m ON m.id = j.value "
                                   "JOIN instruments i ON i.id = m.instrument_id ORDER BY j.key");
    entries.bind(1, list);
    while (entries.step()) {
        TLogbookEntry entry = readEntry(entries);
        if (at.count(entry.id)) continue;  // an id named twice
        at[entry.id] = found.size();
        found.push_back({std::move(entry), {}, {}, {}, {}});
    }
    TSqlStatement figures(db_,
                          "SELECT v.measurement_id, n.name, n.unit, n.role, v.value, v.text FROM "
                          "measurement_values v JOIN names n ON n.id = v.name_id WHERE "
                          "v.measurement_id IN (SELECT value FROM json_each(?1)) "
                          "ORDER BY v.measurement_id, v.position");
    figures.bind(1, list);
    // Figures are appended in position order within each measurement, since the query orders by
    // measurement and position.
    while (figures.step())
        found[at.at(figures.integer(0))].figures.push_back(readFigure(figures, 1));
    if (!withCurves) return found;

    TSqlStatement curves(db_,
                         "SELECT measurement_id, times, signals FROM transients WHERE "
                         "measurement_id IN (SELECT value FROM json_each(?1))");
    curves.bind(1, list);
    while (curves.step()) {
        TLoggedMeasurement& m = found[at.at(curves.integer(0))];
        // Times and signals are stored as blobs of little-endian 32-bit integers; the signals go
        // into levels.
        m.times = integers(curves.blob(1));
        m.levels = integers(curves.blob(2));
    }
    TSqlStatement raw(db_,
                      "SELECT measurement_id, bytes FROM raw_data WHERE measurement_id IN "
                      "(SELECT value FROM json_each(?1))");
    raw.bind(1, list);
    while (raw.step())
        found[at.at(raw.integer(0))].raw = raw.blob(1);
    return found;
}

std::vector<std::string> TLogbook::choices(TLogbookColumn column) {
    const char* sql = nullptr;
    switch (column) {
        case TLogbookColumn::instrument:
            // The list comes from the instruments table, so it may hold instruments without
            // measurements.
            sql = "SELECT identity FROM instruments ORDER BY identity";
            break;
        case TLogbookColumn::protocol:
            sql = "SELECT DISTINCT protocol FROM measurements ORDER BY protocol";
            break;
        case TLogbookColumn::kind:
            sql = "SELECT DISTINCT kind FROM measurements ORDER BY kind";
            break;
        case TLogbookColumn::group:
            sql = "SELECT DISTINCT group_name FROM measurements ORDER BY group_name";
            break;
        case TLogbookColumn::parameter:
            sql = "SELECT DISTINCT name FROM names ORDER BY name";
            break;
        // Id, time, description and flagged have no list of choices and give an empty one.
        default:
            return {};
    }
    TSqlStatement query(db_, sql);
    std::vector<std::string> values;
    while (query.step())
        values.push_back(query.text(0));
    return values;
}

// ---- edits

std::vector<TMeasurementMarks> TLogbook::marks(const std::vector<int64_t>& ids) {
    // Marks come in the order of ids: an id named twice gives two rows, and an id with no
    // measurement gives none.
    TSqlStatement query(db_,
                        "SELECT m.id, m.description, m.group_name, m.flagged, m.flag_reason FROM "
                        "json_each(?1) j JOIN measurements m ON m.id = j.value ORDER BY j.key");
    query.bind(1, idList(ids));
    std::vector<TMeasurementMarks> found;
    while (query.step())
        found.push_back(
            {query.integer(0), query.text(1), query.text(2), query.integer(3) != 0, query.text(4)});
    return found;
}

std::vector<TMeasurementMarks> TLogbook::update(const std::vector<int64_t>& ids, const char* sql,
                                                const std::string& text) {
    TSqlTransaction transaction(db_);
    // The old marks are read inside the same transaction as the edit, so they are exactly what the
    // edit replaced; passing them to restore undoes it.
    std::vector<TMeasurementMarks> before = marks(ids);
    TSqlStatement edit(db_, sql);
    // Every edit statement takes the id list as ?1 and its text as ?2.
    edit.bind(1, idList(ids)).bind(2, text).run();
    transaction.commit();
    return before;
}

std::vector<TMeasurementMarks> TLogbook::setDescription(const std::vector<int64_t>& ids,
                                                        const std::string& text) {
    return update(ids,
                  "UPDATE measurements SET description = ?2 WHERE id IN "
                  "(SELECT value FROM json_each(?1))",
                  text);
}

std::vector<TMeasurementMarks> TLogbook::setGroup(const std::vector<int64_t>& ids,
                                                  const std::string& group) {
    return update(ids,
                  "UPDATE measurements SET group_name = ?2 WHERE id IN "
                  "(SELECT value FROM json_each(?1))",
                  group);
}

std::vector<TMeasurementMarks> TLogbook::flag(const std::vector<int64_t>& ids,
                                              const std::string& reason) {
    return update(ids,
                  "UPDATE measurements SET flagged = 1, flag_reason = ?2 WHERE id IN "
                  "(SELECT value FROM json_each(?1))",
                  reason);
}

std::vector<TMeasurementMarks> TLogbook::unflag(const std::vector<int64_t>& ids) {
    // The empty text clears the flag reason along with the flag.
    return update(ids,
                  "UPDATE measurements SET flagged = 0, flag_reason = ?2 WHERE id IN "
                  "(SELECT value FROM json_each(?1))",
                  "");
}

void TLogbook::restore(const std::vector<TMeasurementMarks>& marks) {
    TSqlTransaction transaction(db_);
    TSqlStatement put(db_,
                      "UPDATE measurements SET description = ?2, group_name = ?3, flagged = ?4, "
                      "flag_reason = ?5 WHERE id = ?1");
    // One prepared statement is rebound for each mark, and all marks are written in one
    // transaction.
    for (const TMeasurementMarks& m : marks)
        put.bind(1, m.id)
            .bind(2, m.description)
            .bind(3, m.group)
            .bind(4, int64_t(m.flagged))
            .bind(5, m.flagReason)
            .run();
    transaction.commit();
}

}  // namespace verdimet
