/*
 * Flattens a record's values into one CSV table with one row per value. valueTable fills the fixed
 * fields (number, ISO time, class name, title, description, GPS position) and turns each value's
 * figures into named cells. A column is created the first time a figure name appears, so columns
 * follow the order of first appearance. writeCsv prints leading, discovered and trailing columns,
 * and exportTable can also write a second CSV with one row per transient sample.
 */
#include "data/value_table.h"

#include <cmath>

#include "data/geo_point.h"
#include "data/value_kinds.h"
#include "foundation/csv.h"
#include "foundation/log.h"
#include "foundation/safe_file.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

using ko::windowsLatin1ToUtf8;

// Non-finite numbers in the words R, pandas and spreadsheets all read as numbers.
std::string nonFiniteText(double value) {
    // NaN is tested first, since NaN > 0 is false and would otherwise print as -Inf.
    return std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
}

// A figure as the grid prints it, without padding; printf's "nan" and "inf" in the words above.
std::string figureText(std::string text) {
    // Only spaces are trimmed: "  12.50 " becomes "12.50", and an all-space text becomes empty.
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    // printf may print a signed NaN as "-nan"; both spellings become NaN.
    if (text == "nan" || text == "-nan") return "NaN";
    if (text == "inf") return "Inf";
    if (text == "-inf") return "-Inf";
    return text;
}

// The big figure's column is the title, which carries the figure's unit in brackets
// ("Temperature [°C]"); a nitrogen content is in percent whatever its title.
void splitUnit(TValueFigure& figure, const std::string& title) {
    // rfind takes the last bracket, and the size test needs a non-empty unit. "Voltage [V]" gives
    // open 7, name "Voltage" and unit "V", while "X []" stays whole as the name.
    const size_t open = title.rfind(" [");
    if (open != std::string::npos && title.size() > open + 3 && title.back() == ']') {
        figure.name = title.substr(0, open);
        figure.unit = title.substr(open + 2, title.size() - open - 3);
    } else {
        figure.name = title;
    }
}

std::vector<TValueFigure> measurementFigures(const TMeasureValue& measurement) {
    std::vector<TValueFigure> figures;
    for (const TMeasureValue::TNumInfo& result : measurement.results)
        if (result.visible) {
            // Only visible results become figures, each flagged as a result, and each keeps its
            // number even when its text is a word.
            TValueFigure& figure = figures.emplace_back();
            figure.name = windowsLatin1ToUtf8(result.name);
            figure.text = std::isfinite(result.value) ? result.text() : nonFiniteText(result.value);
            figure.number = result.value;
            figure.result = true;
        }
    return figures;
}

// The readings and figures of a single-shot value's cell. Its big figure goes under the
// value's title, which names the quantity and its unit ("Temperature [°C]"), except where the
// cell says otherwise: a BWI reading's big text is its risk, a nitrogen content is in percent.
std::vector<TValueFigure> cellFigures(const TAnyValue& value, const std::string& title) {
    std::vector<TValueFigure> figures;
    TCellContent cell;
    try {
        cell = value.cellContent();
    } catch (const ko::Exception&) {
        return figures;  // a nitrogen reading without its calibration: the title names the fault
    }
    const bool nitrogen = dynamic_cast<const TNValue*>(&value) != nullptr;
    // A nitrogen cell names its first two centred lines Plant and Part. Any further centred lines,
    // and all centred lines of other kinds, are dropped.
    const char* const nitrogenLines[] = {"Plant", "Part"};
    size_t centred = 0;
    for (const TCellItem& item : cell.items) {
        TValueFigure figure;
        figure.name = windowsLatin1ToUtf8(item.label);
        figure.number = item.number;
        switch (item.kind) {
            case TCellItem::bigText:
                figure.text = figureText(item.text);
                figure.result = true;
                // A BWI big text is its risk word, so it goes under the column Risk rather than
                // the title.
                if (dynamic_cast<const TBWIValue*>(&value)) {
                    figure.name = "Risk";
                } else if (nitrogen && figure.text.size() > 1 && figure.text.back() == '%') {
                    figure.text = figureText(figure.text.substr(0, figure.text.size() - 1));
                    figure.name = title;
                    figure.unit = "%";
                } else {
                    splitUnit(figure, title);
                }
                break;
            case TCellItem::reading:
                // Readings are copied as the cell prints them, untrimmed and never flagged as
                // results.
                figure.text = item.text;
                break;
            case TCellItem::result:
            case TCellItem::split:
                figure.text =
                    std::isfinite(item.number) ? figureText(item.text) : nonFiniteText(item.number);
                // Split figures get columns like results but are not flagged as results.
                figure.result = item.kind == TCellItem::result;
                break;
            case TCellItem::centred:
                if (!nitrogen || centred >= std::size(nitrogenLines)) continue;
                figure.name = nitrogenLines[centred++];
                figure.text = windowsLatin1ToUtf8(item.text);
                figure.number = TCellContent::kNoNumber;
                break;
            case TCellItem::gap:
            case TCellItem::emptyLine:
                continue;
        }
        figures.push_back(std::move(figure));
    }
    return figures;
}

}  // namespace

TTableRow& TValueTable::addRow() {
    return rows_.emplace_back();
}

void TValueTable::addCell(const std::string& column, std::string text) {
    // try_emplace gives an unseen column the next index and leaves a seen one as it is, so
    // columns_ keeps first-appearance order. The cell goes to the last row, so addRow must come
    // first.
    auto [at, added] = columnIndex_.try_emplace(column, columns_.size());
    if (added) columns_.push_back(column);
    rows_.back().cells.emplace_back(at->second, std::move(text));
}

void TValueTable::writeCsv(ko::TStream& stream) const {
    ko::TCsvWriter csv(stream);
    for (const char* column : kLeadingColumns)
        csv.field(column);
    for (const std::string& column : columns_)
        csv.field(column);
    for (const char* column : kTrailingColumns)
        csv.field(column);
    csv.endRow();

    // One slot per discovered column, cleared for every row, so each row prints as many fields as
    // the header, leaving a field empty where the row has no cell.
    std::vector<const std::string*> named(columns_.size());
    for (const TTableRow& row : rows_) {
        csv.field(row.number);
        csv.field(row.time);
        csv.field(row.kind);
        csv.field(row.title);
        std::fill(named.begin(), named.end(), nullptr);
        for (const auto& [column, text] : row.cells)
            if (!named[column]) named[column] = &text;  // a name twice in one cell: the first
        for (const std::string* text : named)
            csv.field(text ? *text : std::string());
        csv.field(row.latitude);
        csv.field(row.longitude);
        csv.field(row.description);
        csv.endRow();
    }
}

// Name "Voltage" with unit "V" gives "Voltage [V]"; a figure with no unit keeps the bare name.
std::string TValueFigure::column() const {
    return unit.empty() ? name : name + " [" + unit + "]";
}

std::vector<TValueFigure> valueFigures(const TAnyValue& value, const std::string& title) {
    // Full measurements export their result list; every other value exports its display cell.
    if (auto* measurement = dynamic_cast<const TMeasureValue*>(&value))
        return measurementFigures(*measurement);
    return cellFigures(value, title);
}

std::optional<TGeoPoint> valuePosition(const TRecordWalk& walk, const TAnyValue& value) {
    // Only records of version 13 or later carry a GPS log. Other records, and values with no
    // matching fix, get no position.
    const auto* withGps = dynamic_cast<const TVerdimetRecord13*>(&walk.record());
    if (!withGps) return std::nullopt;
    const auto fix = withGps->gps.match(value.time);
    if (!fix) return std::nullopt;
    return geoPoint(*fix);
}

std::string valueTitle(const TAnyValue& value) {
    return windowsLatin1ToUtf8(columnTitle(value));
}

std::string degreesText(double degrees) {
    return ko::formatText("%.6f", degrees);
}

TValueTable valueTable(const TRecordWalk& walk) {
    TValueTable table;
    for (const auto& value : walk.values()) {
        TTableRow& row = table.addRow();
        row.number = value->index;
        row.time = isoTimeText(value->time);
        // The kind column holds the class name that ko::className gives for the value's dynamic
        // type.
        row.kind = ko::className(typeid(*value));
        row.title = valueTitle(*value);
        row.description = windowsLatin1ToUtf8(value->description);
        if (const auto point = valuePosition(walk, *value)) {
            row.latitude = degreesText(point->latitude);
            row.longitude = degreesText(point->longitude);
        }
        // The converted title is passed on, so a unit split off it is already UTF-8.
        for (const TValueFigure& figure : valueFigures(*value, row.title))
            table.addCell(figure.column(), figure.text);
    }
    return table;
}

TValueTable valueTable(const std::vector<TLegacyItem>& items) {
    TValueTable table;
    for (size_t i = 0; i < items.size(); ++i) {
        const TLegacyItem& item = items[i];
        TTableRow& row = table.addRow();
        // Legacy items are numbered from 1 and carry no time, description or position. Each one
        // adds a single cell under Ft or QY.
        row.number = int(i) + 1;
        row.kind = "TLegacyItem";
        row.title = item.kind == TLegacyItem::ft ? "Ft" : "QY";
        table.addCell(row.title, item.kind == TLegacyItem::ft ? item.ftText() : item.qyText());
    }
    return table;
}

// Values that are not measurements are skipped. Each sample becomes a row that repeats its value's
// index, so times must hold at least as many entries as samples.
void writeTransientsCsv(ko::TStream& stream, const TValueList& values) {
    ko::TCsvWriter csv(stream);
    csv.field("Number");
    csv.field("Time [us]");
    csv.field("Signal");
    csv.endRow();
    for (const auto& value : values) {
        const auto* measurement = dynamic_cast<const TMeasureValue*>(value.get());
        if (!measurement) continue;
        for (size_t i = 0; i < measurement->samples.size(); ++i) {
            csv.field(value->index);
            csv.field(measurement->times[i]);
            csv.field(measurement->samples[i]);
            csv.endRow();
        }
    }
}

bool hasTransients(const TValueList& values) {
    for (const auto& value : values)
        if (auto* measurement = dynamic_cast<const TMeasureValue*>(value.get()))
            if (!measurement->samples.empty()) return true;
    return false;
}

namespace {

TTableExport writeTableFile(const TValueTable& table, const std::string& path) {
    ko::replaceFile(path, [&](ko::TStream& stream) { table.writeCsv(stream); });
    TTableExport result;
    // The column count covers only the discovered figure columns, not the fixed leading and
    // trailing ones.
    result.rows = table.rows().size();
    result.columns = table.namedColumns().size();
    return result;
}

}  // namespace

TTableExport exportTable(const TRecordWalk& walk, const std::string& path,
                         const std::string& transientsPath) {
    TTableExport result = writeTableFile(valueTable(walk), path);
    // With no transients path, only the table is written and the transient counts stay as the
    // result starts them.
    if (transientsPath.empty()) return result;
    ko::replaceFile(transientsPath,
                    [&](ko::TStream& stream) { writeTransientsCsv(stream, walk.values()); });
    // transients counts the measurements that have at least one sample, and samples adds up all of
    // their samples.
    for (const auto& value : walk.values())
        if (auto* measurement = dynamic_cast<const TMeasureValue*>(value.get())) {
            result.transients += !measurement->samples.empty();
            result.samples += measurement->samples.size();
        }
    return result;
}

TTableExport exportTable(const std::vector<TLegacyItem>& items, const std::string& path) {
    // Legacy items have no transients, so only the table is written.
    return writeTableFile(valueTable(items), path);
}

}  // namespace verdimet
