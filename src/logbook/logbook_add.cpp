// Adding a walked record to the logbook: one transaction, each value once.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <tuple>

#include "data/record_walk.h"
#include "exchange/value_table.h"
#include "foundation/sha256.h"
#include "foundation/text.h"
#include "logbook/logbook.h"

namespace verdimet {

namespace {

// The time a source was added, as UTC year-month-day, 'T', hours:minutes:seconds and 'Z'. gmtime_r
// makes it independent of the local time zone.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The first 8 bytes of the SHA-256, as the integer the unique key holds: beside the instrument,
// time and kind, a collision of 64 bits is out of reach.
int64_t rawHash(const uint8_t* bytes, size_t length) {
    // Folds digest bytes 0 to 7 big-endian, so the first byte ends up in the top 8 bits: bytes 01
    // 02 03 04 05 06 07 08 give 0x0102030405060708. The cast to int64_t may give a negative
    // number, which the key compares like any other integer.
    const ko::TSha256Digest digest = ko::sha256(bytes, length);
    uint64_t hash = 0;
    for (int i = 0; i < 8; ++i)
        hash = hash << 8 | digest[size_t(i)];
    return int64_t(hash);
}

// Stores each int32 as four bytes, lowest first, so a transient blob has one layout whatever the
// host. On a little-endian host one memcpy gives exactly that layout; on other hosts each byte is
// shifted out. For example, 300 becomes 2C 01 00 00. An empty vector gives an empty blob, and the
// memcpy is skipped for it.
std::vector<uint8_t> littleEndian(const std::vector<int32_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    if constexpr (std::endian::native == std::endian::little) {
        if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    } else {
        for (size_t i = 0; i < values.size(); ++i)
            for (int b = 0; b < 4; ++b)
                bytes[4 * i + size_t(b)] = uint8_t(uint32_t(values[i]) >> (8 * b));
    }
    return bytes;
}

// The statements of one add, prepared once for all its values.
class TAdder {
  public:
    // Prepares the statements that are reused for every value. ON CONFLICT makes a repeat of the
    // instrument, stamp, kind and raw hash write nothing, and add detects that through changes().
    explicit TAdder(TSqlDatabase& db)
        : db_(db),
          measurement_(db,
                       "INSERT INTO measurements (instrument_id, source_id, source_index, stamp, "
                       "time, kind, protocol, description, latitude, longitude, raw_hash) VALUES "
                       "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT (instrument_id, "
                       "stamp, kind, raw_hash) DO NOTHING"),
          raw_(db, "INSERT INTO raw_data VALUES (?1, ?2)"),
          transient_(db, "INSERT INTO transients VALUES (?1, ?2, ?3, ?4)"),
          newName_(db,
                   "INSERT INTO names (name, unit, role) VALUES (?1, ?2, ?3) ON CONFLICT DO "
                   "NOTHING"),
          findName_(db, "SELECT id FROM names WHERE name = ?1 AND unit = ?2 AND role = ?3") {}

    // An insert that ignores a conflict, followed by a select, gives the id whether the identity
    // is new or already stored. lastInsertId would not do here, because an ignored insert makes no
    // row. An empty identity is stored as one instrument like any other.
    int64_t instrumentId(const std::string& identity) {
        TSqlStatement(db_, "INSERT INTO instruments (identity) VALUES (?1) ON CONFLICT DO NOTHING")
            .bind(1, identity)
            .run();
        TSqlStatement find(db_, "SELECT id FROM instruments WHERE identity = ?1");
        find.bind(1, identity).step();
        return find.integer(0);
    }

    // Uses the same insert-then-select pattern. A source already stored keeps its first path, time
    // and value count, and the id returned is the one found by SHA-256 and instrument. Parameter 8
    // is left unbound, so NULL, when the record has no N-table.
    int64_t sourceId(const TLogbookSource& source, int64_t instrument, int values) {
        TSqlStatement insert(db_,
                             "INSERT INTO sources (instrument_id, path, sha256, kind, "
                             "configuration, added_at, value_count, ntable) VALUES (?1, ?2, ?3, "
                             "?4, ?5, ?6, ?7, ?8) ON CONFLICT DO NOTHING");
        insert.bind(1, instrument)
            .bind(2, source.path)
            .bind(3, source.sha256)
            .bind(4, source.image ? "image" : "data file")
            .bind(5, source.configuration)
            .bind(6, utcNow())
            .bind(7, values);
        if (!source.nTable.empty()) insert.bindBlob(8, source.nTable.data(), source.nTable.size());
        insert.run();
        TSqlStatement find(db_, "SELECT id FROM sources WHERE sha256 = ?1 AND instrument_id = ?2");
        find.bind(1, source.sha256).bind(2, instrument).step();
        return find.integer(0);
    }

    // Adds the value unless it is there; false when it was.
    bool add(const TRecordWalk& walk, const TAnyValue& value, int64_t instrument, int64_t source) {
        const TVerdimetRecord10a& record = walk.record();
        // A span that starts below zero or runs past the record's end counts as no raw bytes, so
        // the hash and the raw_data blob are of zero length. For example, offset 100 and length 20
        // in a record of 110 bytes give rawLength 0.
        const bool inImage = value.span.offset >= 0 && value.span.length >= 0 &&
                             value.span.offset + value.span.length <= record.length();
        const uint8_t* raw = record.data() + (inImage ? value.span.offset : 0);
        const size_t rawLength = inImage ? size_t(value.span.length) : 0;
        const std::string title = valueTitle(value);
        const auto position = valuePosition(walk, value);
        measurement_.bind(1, instrument)
            .bind(2, source)
            .bind(3, value.index)
            .bind(4, int64_t(value.time))
            .bind(5, isoTimeText(value.time))
            .bind(6, ko::className(typeid(value)))
            .bind(7, title)
            .bind(8, ko::windowsLatin1ToUtf8(value.description))
            .bind(9, position ? std::optional(position->latitude) : std::nullopt)
            .bind(10, position ? std::optional(position->longitude) : std::nullopt)
            .bind(11, rawHash(raw, rawLength))
            .run();
        // Zero changes means the unique key matched a stored measurement. Nothing else of this
        // value is written, and the caller counts it as present.
        if (db_.changes() == 0) return false;
        const int64_t id = db_.lastInsertId();

        // The figures, raw bytes and transient all refer to the new row's id. Foreign keys are not
        // checked during an add, so the parent row has to be written first, as it is here.
        addFigures(id, valueFigures(value, title));
        raw_.bind(1, id).bindBlob(2, raw, rawLength).run();
        // Only a measurement value with samples gets a transient row. Its count is the number of
        // samples, and the times and levels are stored at 4 bytes per entry.
        if (auto* measurement = dynamic_cast<const TMeasureValue*>(&value))
            if (!measurement->samples.empty()) {
                const std::vector<uint8_t> times = littleEndian(measurement->times);
                const std::vector<uint8_t> signals = littleEndian(measurement->samples);
                transient_.bind(1, id)
                    .bind(2, int64_t(measurement->samples.size()))
                    .bindBlob(3, times.data(), times.size())
                    .bindBlob(4, signals.data(), signals.size())
                    .run();
            }
        return true;
    }

  private:
    // A measurement's figures go in by statements of many rows: a statement's own work, not the
    // rows', is what an add of some 200,000 figures would mostly spend its time on.
    static constexpr size_t kRowsAtOnce = 32;

    // Splits the figures into chunks of up to 32 rows. For example, 70 figures go in as 32, 32 and
    // 6, and the last chunk uses a statement prepared for 6 rows. Each figure's place in the list
    // becomes its order column. A NaN or infinite number is stored as no number, and only the
    // figure's text is kept.
    void addFigures(int64_t id, const std::vector<TValueFigure>& figures) {
        for (size_t first = 0; first < figures.size(); first += kRowsAtOnce) {
            const size_t rows = std::min(kRowsAtOnce, figures.size() - first);
            TSqlStatement& insert = valueInsert(rows);
            for (size_t i = 0; i < rows; ++i) {
                const TValueFigure& figure = figures[first + i];
                // Each row takes five parameters, so row i uses parameters 5i+1 to 5i+5.
                const int at = int(5 * i);
                insert.bind(at + 1, id)
                    .bind(at + 2, int64_t(first + i))
                    .bind(at + 3, nameId(figure))
                    .bind(at + 4, std::isfinite(figure.number) ? std::optional(figure.number)
                                                               : std::nullopt)
                    .bind(at + 5, figure.text);
            }
            insert.run();
        }
    }

    // Keeps one prepared statement for each row count for the whole add, so every full chunk
    // reuses one statement and at most 32 are ever made. The anonymous ? parameters are numbered
    // in order, which matches the bind positions in addFigures.
    TSqlStatement& valueInsert(size_t rows) {
        auto known = valueInserts_.find(rows);
        if (known != valueInserts_.end()) return known->second;
        std::string sql = "INSERT INTO measurement_values VALUES (?, ?, ?, ?, ?)";
        for (size_t i = 1; i < rows; ++i)
            sql += ", (?, ?, ?, ?, ?)";
        return valueInserts_.emplace(rows, TSqlStatement(db_, sql)).first->second;
    }

    // Name ids are cached for the length of the add, keyed by name, unit and whether the figure is
    // a result. On a cache miss it inserts the name (ignoring a conflict) and then selects its id.
    // The reset lets findName_ run again on the next miss.
    int64_t nameId(const TValueFigure& figure) {
        const char* role = figure.result ? "result" : "reading";
        const auto key = std::make_tuple(figure.name, figure.unit, figure.result);
        if (auto known = names_.find(key); known != names_.end()) return known->second;
        newName_.bind(1, figure.name).bind(2, figure.unit).bind(3, role).run();
        findName_.bind(1, figure.name).bind(2, figure.unit).bind(3, role).step();
        const int64_t id = findName_.integer(0);
        findName_.reset();
        names_.emplace(key, id);
        return id;
    }

    TSqlDatabase& db_;
    TSqlStatement measurement_, raw_, transient_, newName_, findName_;
    std::map<size_t, TSqlStatement> valueInserts_;  // by the rows they insert
    std::map<std::tuple<std::string, std::string, bool>, int64_t> names_;
};

}  // namespace

TAddSummary TLogbook::add(const TRecordWalk& walk, const TLogbookSource& source,
                          const TAddProgress& progress) {
    // The add makes each instrument, source, measurement and name before a row refers to it;
    // checking that for each of some 200,000 figures would cost a third of its time.
    TSqlForeignKeysOff makesItsOwnParents(db_);
    TSqlTransaction transaction(db_);
    TAdder adder(db_);
    TAddSummary summary;
    summary.leftOut = int(walk.droppedValues().size());
    // This must be read before sourceId inserts the source row; read afterwards, it would report
    // every file as known.
    summary.sourceKnown = knownSource(source.sha256, source.instrument).has_value();
    const int64_t instrument = adder.instrumentId(source.instrument);
    const int64_t sourceId = adder.sourceId(source, instrument, int(walk.values().size()));
    const size_t total = walk.values().size();
    for (size_t i = 0; i < total; ++i) {
        const TAnyValue& value = *walk.values()[i];
        // Increments added for a new row, or present for one whose unique key was already stored.
        ++(adder.add(walk, value, instrument, sourceId) ? summary.added : summary.present);
        if (progress) progress(i + 1, total);
    }
    transaction.commit();
    return summary;
}

}  // namespace verdimet
