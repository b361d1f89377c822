/*
 * Lays logged measurements out as value-table rows, one per measurement with its figures as cells,
 * and writes the filter's measurements as a CSV file. exportLogbookTable gets the filter's ids
 * once. It then loads measurements kChunk ids at a time and appends their rows, so only one chunk
 * of loaded measurements exists at once beside the growing table.
 */
#include "logbook/logbook_table.h"

#include "foundation/safe_file.h"

namespace verdimet {

namespace {

// Measurements read at a time: their figures are fetched with one query.
constexpr size_t kChunk = 4096;

void addRows(TValueTable& table, const std::vector<TLoggedMeasurement>& measurements) {
    for (const TLoggedMeasurement& m : measurements) {
        TTableRow& row = table.addRow();
        // The logbook id is narrowed to int for the row number.
        row.number = int(m.entry.id);
        row.time = m.entry.time;
        row.kind = valueKind(m.entry.kind, m.entry.protocol);  // the class name stays stored
        row.title = m.entry.protocol;
        row.description = m.entry.description;
        if (m.entry.latitude && m.entry.longitude) {
            row.latitude = degreesText(*m.entry.latitude);
            row.longitude = degreesText(*m.entry.longitude);
        }
        for (const TLogbookFigure& figure : m.figures)
            table.addCell(figure.column(), figure.text);
    }
}

}  // namespace

TValueTable logbookTable(const std::vector<TLoggedMeasurement>& measurements) {
    TValueTable table;
    addRows(table, measurements);
    return table;
}

TTableExport exportLogbookTable(TLogbook& logbook, const TLogbookFilter& filter,
                                const std::string& path) {
    const std::vector<int64_t> ids = logbook.ids(filter);
    TValueTable table;
    for (size_t at = 0; at < ids.size(); at += kChunk) {
        // The last chunk is shorter: 10000 ids give 0–4095, 4096–8191 and 8192–9999.
        const std::vector<int64_t> chunk(
            ids.begin() + std::ptrdiff_t(at),
            ids.begin() + std::ptrdiff_t(std::min(ids.size(), at + kChunk)));
        addRows(table, logbook.measurements(chunk, false));
    }
    // CSV is written only after every chunk is in the table.
    ko::replaceFile(path, [&](ko::TStream& stream) { table.writeCsv(stream); });
    TTableExport written;
    written.rows = table.rows().size();
    written.columns = table.namedColumns().size();
    return written;
}

}  // namespace verdimet
