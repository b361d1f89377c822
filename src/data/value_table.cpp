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
    return std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
}

// A figure as the grid prints it, without padding; printf's "nan" and "inf" in the words above.
std::string figureText(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    if (text == "nan" || text == "-nan") return "NaN";
    if (text == "inf") return "Inf";
    if (text == "-inf") return "-Inf";
    return text;
}

std::string degreesText(double degrees) {
    return ko::formatText("%.6f", degrees);
}

void addResults(TValueTable& table, const TMeasureValue& measurement) {
    for (const TMeasureValue::TNumInfo& result : measurement.results)
        if (result.visible)
            table.addCell(windowsLatin1ToUtf8(result.name), std::isfinite(result.value)
                                                                ? result.text()
                                                                : nonFiniteText(result.value));
}

void addCellFigures(TValueTable& table, const TAnyValue& value, const std::string& title) {
    for (TNamedFigure& figure : cellFigures(value, title))
        table.addCell(figure.name, std::move(figure.text));
}

}  // namespace

TTableRow& TValueTable::addRow() {
    return rows_.emplace_back();
}

void TValueTable::addCell(const std::string& column, std::string text) {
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

// The big figure goes under the value's title, which names the quantity and its unit
// ("Temperature [°C]"), except where the cell says otherwise: a BWI reading's big text is its
// risk, a nitrogen content is in percent.
std::vector<TNamedFigure> cellFigures(const TAnyValue& value, const std::string& title) {
    std::vector<TNamedFigure> figures;
    TCellContent cell;
    try {
        cell = value.cellContent();
    } catch (const ko::Exception&) {
        return figures;  // a nitrogen reading without its calibration: the title names the fault
    }
    const bool nitrogen = dynamic_cast<const TNValue*>(&value) != nullptr;
    const char* const nitrogenLines[] = {"Plant", "Part"};
    size_t centred = 0;
    auto add = [&](std::string name, std::string text, const TCellItem& item) {
        figures.push_back({std::move(name), std::move(text), item.number, item.numeric});
    };
    for (const TCellItem& item : cell.items) {
        const std::string label = windowsLatin1ToUtf8(item.label);
        switch (item.kind) {
            case TCellItem::bigText: {
                std::string text = figureText(item.text);
                std::string column = title;
                if (dynamic_cast<const TBWIValue*>(&value)) {
                    column = "Risk";
                } else if (nitrogen && text.size() > 1 && text.back() == '%') {
                    text = figureText(text.substr(0, text.size() - 1));
                    column += " [%]";
                }
                add(column, text, item);
                break;
            }
            case TCellItem::reading:
                add(label, item.text, item);
                break;
            case TCellItem::result:
            case TCellItem::split:
                add(label,
                    std::isfinite(item.number) ? figureText(item.text) : nonFiniteText(item.number),
                    item);
                break;
            case TCellItem::centred:
                if (nitrogen && centred < std::size(nitrogenLines))
                    add(nitrogenLines[centred++], windowsLatin1ToUtf8(item.text), item);
                break;
            case TCellItem::gap:
            case TCellItem::emptyLine:
                break;
        }
    }
    return figures;
}

TValueTable valueTable(const TRecordWalk& walk) {
    const auto* withGps = dynamic_cast<const TVerdimetRecord13*>(&walk.record());
    TValueTable table;
    for (const auto& value : walk.values()) {
        TTableRow& row = table.addRow();
        row.number = value->index;
        row.time = isoTimeText(value->time);
        row.kind = ko::className(typeid(*value));
        row.title = windowsLatin1ToUtf8(walk.columnText(*value).id);
        row.description = windowsLatin1ToUtf8(value->description);
        if (withGps) {
            if (const auto fix = withGps->gps.match(value->time)) {
                const TGeoPoint point = geoPoint(*fix);
                row.latitude = degreesText(point.latitude);
                row.longitude = degreesText(point.longitude);
            }
        }
        if (auto* measurement = dynamic_cast<const TMeasureValue*>(value.get()))
            addResults(table, *measurement);
        else
            addCellFigures(table, *value, row.title);
    }
    return table;
}

TValueTable valueTable(const std::vector<TLegacyItem>& items) {
    TValueTable table;
    for (size_t i = 0; i < items.size(); ++i) {
        const TLegacyItem& item = items[i];
        TTableRow& row = table.addRow();
        row.number = int(i) + 1;
        row.kind = "TLegacyItem";
        row.title = item.kind == TLegacyItem::ft ? "Ft" : "QY";
        table.addCell(row.title, item.kind == TLegacyItem::ft ? item.ftText() : item.qyText());
    }
    return table;
}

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
    result.rows = table.rows().size();
    result.columns = table.namedColumns().size();
    return result;
}

}  // namespace

TTableExport exportTable(const TRecordWalk& walk, const std::string& path,
                         const std::string& transientsPath) {
    TTableExport result = writeTableFile(valueTable(walk), path);
    if (transientsPath.empty()) return result;
    ko::replaceFile(transientsPath,
                    [&](ko::TStream& stream) { writeTransientsCsv(stream, walk.values()); });
    for (const auto& value : walk.values())
        if (auto* measurement = dynamic_cast<const TMeasureValue*>(value.get())) {
            result.transients += !measurement->samples.empty();
            result.samples += measurement->samples.size();
        }
    return result;
}

TTableExport exportTable(const std::vector<TLegacyItem>& items, const std::string& path) {
    return writeTableFile(valueTable(items), path);
}

}  // namespace verdimet
