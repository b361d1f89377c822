/*
 * Fills a logbook database with synthetic measurements for the filter benchmarks, reproducibly
 * from a fixed seed. generateLogbook reuses an existing file when its count of all rows, flagged
 * ones included, equals the wanted number. Otherwise it removes the file and inserts every row
 * through prepared statements in one transaction, then truncates the write-ahead log. largeLogbook
 * builds the file once per process, at VERDIMET_BENCH_LOGBOOK if that is set, or else in the
 * scratch folder. benchFilter gives the date range, protocol and text the filter benchmarks use.
 */
#include "logbook_generator.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "bench_fixture.h"
#include "data/timestamp.h"
#include "logbook/logbook.h"

namespace verdimet::bench {

namespace {

// One non-protocol reading kind: the stored kind name, the protocol column text, the value names
// and the size of its random raw blob.
struct TKind {
    const char* kind;
    const char* protocol;
    std::vector<const char*> figures;  // the first is the result, the rest readings
    int rawBytes;
};

// What the instrument measures besides protocols, about as often as each other.
const std::vector<TKind> kReadings = {
    {"TFoValue", "Fo", {"Fo", "Backgr", "Flash"}, 5},
    {"TFtValue", "Ft", {"Ft", "Backgr", "Flash"}, 5},
    {"TQYValue", "QY", {"QY", "Fo Backgr", "Fo Flash", "Fm Backgr", "Fm Flash"}, 9},
    {"TNDVIValue", "NDVI", {"NDVI", "635 [nm]", "760 [nm]"}, 5},
    {"TPRIValue", "PRI", {"PRI", "525 [nm]", "592 [nm]"}, 5},
    {"TPARValue", "PAR [uE]", {"PAR"}, 3},
    {"TTemperatureValue", "Temperature [°C]", {"Temperature"}, 5},
};

// Protocol measurements: OJIP most often, with the JIP-test's results.
const std::vector<const char*> kJipResults = {
    "Fo",     "F300",   "FJ",     "FI",     "Fm",     "tFm",     "Area",    "Fv",
    "Fv/Fm",  "Fo/Fm",  "Fv/Fo",  "VJ",     "VI",     "VK",      "WK",      "Mo",
    "Sm",     "Ss",     "N",      "psiEo",  "phiEo",  "deltaRo", "phiRo",   "ABS/RC",
    "TRo/RC", "ETo/RC", "REo/RC", "DIo/RC", "RC/ABS", "PI_ABS",  "PI_total"};
// OJIP fills four of the eight slots, so about half the protocol measurements are OJIP.
const char* const kProtocols[] = {"OJIP",   "OJIP", "OJIP", "OJIP-R",
                                  "OJIP-B", "NPQ1", "LC1",  "QY-DARK"};
const char* const kInstruments[] = {"Verdimet-10452", "Verdimet-10453", "Verdimet-11020",
                                    "Verdimet-11877", "Verdimet-12001"};
// Two empty entries in six leave about a third of the rows without a group name.
const char* const kGroups[] = {"", "", "control", "drought", "shade", "nitrogen"};
constexpr int kSamples = 470;  // an OJIP transient

std::vector<uint8_t> randomBytes(std::mt19937_64& random, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

void insertAll(TSqlDatabase& db, int64_t measurements) {
    // Every value depends on the order of random() calls from seed 1, so adding or moving a call
    // changes the whole logbook.
    std::mt19937_64 random(1);
    TSqlStatement instrument(db, "INSERT INTO instruments (identity) VALUES (?1)");
    for (const char* identity : kInstruments)
        instrument.bind(1, identity).run();
    // The one source row; every measurement binds source_id 1.
    db.exec(
        "INSERT INTO sources (instrument_id, path, sha256, kind, configuration, added_at, "
        "value_count) VALUES (1, 'generated', 'generated', 'image', '', '2024-01-01T00:00:00Z', "
        "0)");

    TSqlStatement name(db, "INSERT INTO names (name, unit, role) VALUES (?1, ?2, ?3)");
    std::map<std::string, int64_t> nameIds;
    // Caches ids by text and role, so a name used under two roles gets two rows. Only Temperature
    // and PAR get a unit.
    auto nameId = [&](const std::string& text, const char* role) {
        const std::string key = text + "|" + role;
        if (auto known = nameIds.find(key); known != nameIds.end()) return known->second;
        name.bind(1, text)
            .bind(2, text == "Temperature" ? "°C"
                     : text == "PAR"       ? "uE"
                                           : "")
            .bind(3, role)
            .run();
        return nameIds[key] = db.lastInsertId();
    };

    TSqlStatement measurement(
        db,
        "INSERT INTO measurements (id, instrument_id, source_id, source_index, stamp, time, kind, "
        "protocol, description, group_name, latitude, longitude, flagged, flag_reason, raw_hash) "
        "VALUES (?1, ?2, 1, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    TSqlStatement value(db, "INSERT INTO measurement_values VALUES (?1, ?2, ?3, ?4, ?5)");
    TSqlStatement transient(db, "INSERT INTO transients VALUES (?1, ?2, ?3, ?4)");
    TSqlStatement raw(db, "INSERT INTO raw_data VALUES (?1, ?2)");

    // Field days from April to October of 2019 to 2024, about 700 measurements a day.
    std::vector<std::array<int, 3>> days;
    // Of each month's 28 days, the 18 or 19 whose (year + 31·month + day) is not a multiple of 3
    // are kept.
    for (int year = 2019; year <= 2024; ++year)
        for (int month = 4; month <= 10; ++month)
            for (int day = 1; day <= 28; day += 1)
                if ((year + month * 31 + day) % 3 != 0) days.push_back({year, month, day});
    // Rounded up so that (id - 1) / perDay never passes the last day. For example, 1,000,000
    // measurements over 784 days gives 1,276 a day, and the last day gets fewer.
    const int64_t perDay = (measurements + int64_t(days.size()) - 1) / int64_t(days.size());

    // Sample times 11, 21, 31… µs as little-endian 32-bit words, shared by every transient. Sample
    // 1 gives the bytes 21, 0, 0, 0.
    std::vector<uint8_t> times(kSamples * 4), signals(kSamples * 4);
    for (int i = 0; i < kSamples; ++i)
        for (int b = 0; b < 4; ++b)
            times[size_t(4 * i + b)] = uint8_t(uint32_t(11 + 10 * i) >> (8 * b));
    TSqlTransaction transaction(db);
    for (int64_t id = 1; id <= measurements; ++id) {
        const auto& day = days[size_t((id - 1) / perDay)];
        // Measurements start at 06:00 and are 30 s apart. This stays within the day only while
        // perDay is below 2160.
        const int64_t second = (id - 1) % perDay * 30 + 6 * 3600;
        const TPackedTime stamp = packTime(
            {day[0], day[1], day[2], int(second / 3600), int(second / 60 % 60), int(second % 60)});
        // Every 20th id is a protocol measurement. The reading kind is drawn for every row anyway,
        // which keeps the random sequence the same.
        const bool protocol = id % 20 == 0;
        const TKind& kind = kReadings[random() % kReadings.size()];
        // The instrument changes every 5000 ids and cycles through the five identities.
        // source_index restarts with it.
        const int instrumentIndex = int(id / 5000 % std::size(kInstruments));
        // "plot 1–40 leaf 1–10", so a text such as "plot 17 leaf 3" matches a few rows in each
        // 400.
        const std::string description = "plot " + std::to_string(random() % 40 + 1) + " leaf " +
                                        std::to_string(random() % 10 + 1);
        // 1 row in 100 is flagged with a reason. 1 in 4 gets coordinates within 0.01° of 48.2,
        // 16.3, and the rest get NULL.
        const bool flagged = random() % 100 == 0;
        const bool placed = random() % 4 == 0;
        measurement.bind(1, id)
            .bind(2, instrumentIndex + 1)
            .bind(3, int(id % 5000) + 1)
            .bind(4, int64_t(stamp))
            .bind(5, isoTimeText(stamp))
            .bind(6, protocol ? "TMeasureValue" : kind.kind)
            .bind(7, protocol ? kProtocols[random() % std::size(kProtocols)] : kind.protocol)
            .bind(8, description)
            .bind(9, kGroups[random() % std::size(kGroups)])
            .bind(10, placed ? std::optional(48.2 + double(random() % 1000) / 1e5) : std::nullopt)
            .bind(11, placed ? std::optional(16.3 + double(random() % 1000) / 1e5) : std::nullopt)
            .bind(12, int(flagged))
            .bind(13, flagged ? "leaf moved" : "")
            .bind(14, int64_t(random()))
            .run();
        int place = 0;
        if (protocol) {
            for (const char* result : kJipResults) {
                // Results from 0 to 99.999, stored as a number and as three-decimal text.
                const double figure = double(random() % 100000) / 1000;
                value.bind(1, id)
                    .bind(2, place++)
                    .bind(3, nameId(result, "result"))
                    .bind(4, figure)
                    .bind(5, ko::formatText("%.3f", figure))
                    .run();
            }
            for (uint8_t& b : signals)
                b = uint8_t(random());
            transient.bind(1, id)
                .bind(2, kSamples)
                .bindBlob(3, times.data(), times.size())
                .bindBlob(4, signals.data(), signals.size())
                .run();
            // The raw blob is 120 + 2·470 = 1060 bytes.
            const auto bytes = randomBytes(random, 120 + kSamples * 2);
            raw.bind(1, id).bindBlob(2, bytes.data(), bytes.size()).run();
        } else {
            for (size_t i = 0; i < kind.figures.size(); ++i) {
                // Readings from 0 to 4095, the first stored under the role "result" and the rest
                // under "reading".
                const int figure = int(random() % 4096);
                value.bind(1, id)
                    .bind(2, place++)
                    .bind(3, nameId(kind.figures[i], i == 0 ? "result" : "reading"))
                    .bind(4, double(figure))
                    .bind(5, std::to_string(figure))
                    .run();
            }
            const auto bytes = randomBytes(random, size_t(kind.rawBytes));
            raw.bind(1, id).bindBlob(2, bytes.data(), bytes.size()).run();
        }
    }
    // Nothing is written until this single commit.
    transaction.commit();
}

}  // namespace

void generateLogbook(const std::string& path, int64_t measurements) {
    {
        std::error_code error;
        // The existence check ignores errors, so an unreadable path falls through to removal and
        // regeneration.
        if (std::filesystem::exists(path, error)) {
            TLogbook existing(path, false);
            TLogbookFilter all;
            // Flagged rows must be counted too, since generation flags about 1 %.
            all.flagged = TFlaggedRows::shown;
            if (existing.count(all) == measurements) return;
        }
        std::filesystem::remove(path, error);
    }
    TLogbook logbook(path);
    insertAll(logbook.database(), measurements);
    // Moves the write-ahead log into the main file and empties it, so file sizes read later
    // reflect the stored data.
    logbook.database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

const std::string& largeLogbook() {
    static const std::string path = [] {
        const char* kept = std::getenv("VERDIMET_BENCH_LOGBOOK");
        // An empty variable counts as unset. A kept file is reused across runs when its count
        // matches.
        std::string file = kept && *kept ? kept : scratchFolder() + "/large.sqlite";
        generateLogbook(file, kLargeLogbook);
        return file;
    }();
    return path;
}

TLogbookFilter benchFilter() {
    TLogbookFilter filter;
    filter.from = kBenchFrom;
    filter.to = kBenchTo;
    filter.protocol = kBenchProtocol;
    filter.text = kBenchText;
    return filter;
}

}  // namespace verdimet::bench
