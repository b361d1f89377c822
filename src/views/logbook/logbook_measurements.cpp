/*
 * Turns a list of logbook ids into a measurement set. It reads the logbook in batches of at most
 * kBatch ids and adds one measurement per logged entry, with its fields, its figures that hold a
 * value, and its transient.
 */
#include "views/logbook/logbook_measurements.h"

#include <algorithm>
#include <cstddef>

#include "data/calendar.h"
#include "logbook/logbook.h"

using namespace verdimet;

namespace {
// Measurements read in one query: a large selection in steps, so that no statement grows
// without bound.
constexpr size_t kBatch = 2000;
}  // namespace

TMeasurementSet logbookMeasurements(TLogbook& logbook, const std::vector<int64_t>& ids) {
    TMeasurementSet set;
    // With 4500 ids the loop reads positions 0–1999, then 2000–3999, then 4000–4499; the last
    // batch is cut at ids.size().
    for (size_t from = 0; from < ids.size(); from += kBatch) {
        const std::vector<int64_t> batch(
            ids.begin() + ptrdiff_t(from),
            ids.begin() + ptrdiff_t(std::min(ids.size(), from + kBatch)));
        for (const TLoggedMeasurement& logged : logbook.measurements(batch)) {
            const TLogbookEntry& entry = logged.entry;
            TMeasurement& m = set.add();
            m.source = "logbook";
            m.index = int(entry.id);
            // A stamp of 0 leaves seconds at the measurement's default.
            if (entry.stamp != 0) m.seconds = stampSeconds(entry.stamp);
            m.time = entry.time;
            m.kind = entry.kind;
            m.protocol = entry.protocol;
            m.description = entry.description;
            if (!entry.group.empty()) m.group = entry.group;
            for (const TLogbookFigure& figure : logged.figures) {
                if (!figure.value) continue;  // a word, or a figure not finite: missing
                set.setValue(m, figure.column(), *figure.value);
                // A result figure also feeds the rise levels under its own name.
                if (figure.result) takeRiseLevel(m.levels, figure.name, *figure.value);
            }
            m.timeUs.assign(logged.times.begin(), logged.times.end());
            m.signal.assign(logged.levels.begin(), logged.levels.end());
        }
    }
    return set;
}
