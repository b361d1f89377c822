/*
 * Builds a record from logged measurements so a record view can decode it as it decodes a
 * download. logbookRecord loads the chosen measurements and the reference readings their ALAI
 * sources hold, placing the references first. It concatenates each measurement's raw bytes behind
 * a time-stamp entry into one image and constructs the record from it. Then it merges the sources'
 * N-tables, sets descriptions by position and adds a GPS fix for each measurement with both
 * coordinates.
 */
#include "logbook/logbook_record.h"

#include <algorithm>
#include <set>

#include "data/geo_point.h"
#include "data/records.h"
#include "foundation/mstream.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

// The empty check keeps raw[0] from being read on a value with no bytes.
bool isAlaiMeasurement(const TLoggedMeasurement& m) {
    return m.entry.kind == "TALAIValue" && !m.raw.empty() && m.raw[0] == ID_ALAI_21;
}

// The reference readings (tag 22) the sources of the ALAI measurements hold, in time order.
std::vector<int64_t> references(TLogbook& logbook, const std::vector<TLoggedMeasurement>& chosen) {
    // taken holds the chosen ids, so a reference that was itself selected is not added a second
    // time.
    std::set<int64_t> sources, taken;
    for (const TLoggedMeasurement& m : chosen) {
        taken.insert(m.entry.id);
        if (isAlaiMeasurement(m)) sources.insert(m.entry.sourceId);
    }
    std::vector<int64_t> found;
    // No ALAI measurement among the chosen: the query is skipped.
    if (sources.empty()) return found;
    TSqlStatement query(
        logbook.database(),
        "SELECT m.id FROM measurements m WHERE m.protocol = 'ALAI - ref' AND m.kind "
        "= 'TALAIValue' AND m.source_id IN (SELECT value FROM json_each(?1)) "
        "ORDER BY m.time, m.id");
    // The set gives sorted, unique source ids to the JSON list.
    query.bind(1, idList({sources.begin(), sources.end()}));
    while (query.step())
        if (!taken.count(query.integer(0))) found.push_back(query.integer(0));
    return found;
}

void mergeNTables(TLogbook& logbook, const std::vector<TLoggedMeasurement>& all,
                  TVerdimetRecord14& record) {
    // Every source counts here, not only those of ALAI measurements, so all N-tables come along.
    std::set<int64_t> sources;
    for (const TLoggedMeasurement& m : all)
        sources.insert(m.entry.sourceId);
    TSqlStatement query(logbook.database(),
                        "SELECT ntable FROM sources WHERE id IN (SELECT value FROM json_each(?1)) "
                        "AND ntable IS NOT NULL ORDER BY id");
    query.bind(1, idList({sources.begin(), sources.end()}));
    while (query.step()) {
        std::vector<uint8_t> stored = query.blob(0);
        ko::TMStream stream;
        // The blob is written into a memory stream and rewound to its start before the table loads
        // from it; tables merge in source id order.
        stream.write(stored.data(), int(stored.size()));
        stream.seek(0, 0);
        TNTable table;
        table.load(stream);
        record.nTable.merge(table);
    }
}

void appendStamp(std::vector<uint8_t>& image, TPackedTime stamp) {
    // A tag-1 entry: the stamp's low half, then its high half, each big-endian.
    image.insert(image.end(), {ID_TIME, uint8_t(stamp >> 8), uint8_t(stamp), uint8_t(stamp >> 24),
                               uint8_t(stamp >> 16)});
}

}  // namespace

ko::TRef<TVmData> logbookRecord(TLogbook& logbook, const std::vector<int64_t>& ids) {
    std::vector<TLoggedMeasurement> chosen = logbook.measurements(ids, true);
    // References are fetched first so they precede the measurements in the image; chosen is moved
    // in after them and not used again.
    std::vector<TLoggedMeasurement> all = logbook.measurements(references(logbook, chosen), true);
    all.insert(all.end(), std::make_move_iterator(chosen.begin()),
               std::make_move_iterator(chosen.end()));

    std::vector<uint8_t> image;
    for (const TLoggedMeasurement& m : all) {
        appendStamp(image, m.entry.stamp);
        image.insert(image.end(), m.raw.begin(), m.raw.end());
    }
    auto record = ko::TRef<TVerdimetRecord14>::adopt(new TVerdimetRecord14(std::move(image)));
    mergeNTables(logbook, all, *record);
    // Descriptions go by position in all, stopping at whichever count is smaller: the measurements
    // or the record's descriptionCount.
    for (size_t i = 0; i < all.size() && int(i) < record->descriptionCount(); ++i)
        record->setDescription(int(i), ko::utf8ToWindowsLatin1(all[i].entry.description));
    for (const TLoggedMeasurement& m : all)
        if (m.entry.latitude && m.entry.longitude) {
            TGPSData::DATA fix;
            fix.time = m.entry.stamp;
            setPosition(fix, {*m.entry.latitude, *m.entry.longitude});
            record->gps.insert(fix);
        }
    return ko::TRef<TVmData>::retain(record.get());
}

}  // namespace verdimet
