#include "data/value_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "data/geo_point.h"
#include "data/table_geojson.h"
#include "data/table_kml.h"
#include "data/table_workbook.h"
#include "data/value_kinds.h"
#include "foundation/csv.h"
#include "foundation/log.h"
#include "foundation/safe_file.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

using ko::nonFiniteText;
using ko::windowsLatin1ToUtf8;

// A figure as the grid prints it, without padding; printf's "nan" and "inf" in the words of
// nonFiniteText.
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
    auto fixed = [&](const char* name) { return column == name; };
    const bool taken = std::any_of(std::begin(kLeadingColumns), std::end(kLeadingColumns), fixed) ||
                       std::any_of(std::begin(kTrailingColumns), std::end(kTrailingColumns), fixed);
    const std::string title = taken ? column + " (2)" : column;
    auto [at, added] = columnIndex_.try_emplace(title, columns_.size());
    if (added) columns_.push_back(title);
    rows_.back().cells.emplace_back(at->second, std::move(text));
}

std::vector<const std::string*> TValueTable::namedCells(const TTableRow& row) const {
    std::vector<const std::string*> named(columns_.size());
    for (const auto& [column, text] : row.cells)
        if (!named[column]) named[column] = &text;
    return named;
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

    for (const TTableRow& row : rows_) {
        csv.field(row.number);
        csv.field(row.time);
        csv.field(row.kind);
        csv.field(row.title);
        for (const std::string* text : namedCells(row))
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

TColumnTitle splitColumnTitle(const std::string& title) {
    const size_t open = title.rfind(" [");
    if (open == std::string::npos || open == 0 || title.back() != ']' ||
        title.find(']', open) != title.size() - 1)
        return {title, ""};
    return {title.substr(0, open), title.substr(open + 2, title.size() - open - 3)};
}

std::optional<TTableNumber> tableNumber(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    const double infinity = std::numeric_limits<double>::infinity();
    if (text == "NaN") return TTableNumber{std::nan(""), -1};
    if (text == "Inf") return TTableNumber{infinity, -1};
    if (text == "-Inf") return TTableNumber{-infinity, -1};
    // Only decimal digits: from_chars would also take "inf", "nan" and such words.
    if (text.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return std::nullopt;
    TTableNumber number;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number.value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    const size_t point = text.find('.');
    if (text.find_first_of("eE") != std::string_view::npos)
        number.decimals = -1;
    else if (point != std::string_view::npos)
        number.decimals = int(text.size() - point - 1);
    return number;
}

std::optional<TGeoPoint> tablePosition(const TTableRow& row) {
    const auto latitude = tableNumber(row.latitude);
    const auto longitude = tableNumber(row.longitude);
    // The comparisons are false for NaN.
    if (!latitude || !longitude || !(std::abs(latitude->value) <= 90) ||
        !(std::abs(longitude->value) <= 180))
        return std::nullopt;
    return TGeoPoint{latitude->value, longitude->value};
}

TValueTable valueTable(const TRecordWalk& walk) {
    const auto* withGps = dynamic_cast<const TVerdimetRecord13*>(&walk.record());
    TValueTable table;
    for (const auto& value : walk.values()) {
        TTableRow& row = table.addRow();
        row.number = value->index;
        row.timeFields = unpackTime(value->time);
        row.time = isoTimeText(*row.timeFields);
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

void forEachSample(const TValueList& values,
                   const std::function<void(int number, int32_t time, int32_t signal)>& sample) {
    for (const auto& value : values)
        if (const auto* measurement = dynamic_cast<const TMeasureValue*>(value.get()))
            for (size_t i = 0; i < measurement->samples.size(); ++i)
                sample(value->index, measurement->times[i], measurement->samples[i]);
}

void writeTransientsCsv(ko::TStream& stream, const TValueList& values) {
    ko::TCsvWriter csv(stream);
    for (const char* column : kTransientColumns)
        csv.field(column);
    csv.endRow();
    forEachSample(values, [&](int number, int32_t time, int32_t signal) {
        csv.field(number);
        csv.field(time);
        csv.field(signal);
        csv.endRow();
    });
}

bool hasTransients(const TValueList& values) {
    for (const auto& value : values)
        if (auto* measurement = dynamic_cast<const TMeasureValue*>(value.get()))
            if (!measurement->samples.empty()) return true;
    return false;
}

const char* tableFormatName(TTableFormat format) {
    switch (format) {
        case TTableFormat::csv:
            return "csv";
        case TTableFormat::xlsx:
            return "xlsx";
        case TTableFormat::geojson:
            return "geojson";
        case TTableFormat::kml:
            return "kml";
    }
    return "csv";
}

std::optional<TTableFormat> tableFormatNamed(std::string_view name) {
    for (TTableFormat format :
         {TTableFormat::csv, TTableFormat::xlsx, TTableFormat::geojson, TTableFormat::kml})
        if (name == tableFormatName(format)) return format;
    return std::nullopt;
}

TTableFormat tableFormatForPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return TTableFormat::csv;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return tableFormatNamed(extension).value_or(TTableFormat::csv);
}

namespace {

// Writes the table in the request's format; the workbook's transients sheet with it.
TTableExport writeTableFile(const TValueTable& table, const TTableRequest& request,
                            const TValueList* values) {
    TTableExport result;
    result.rows = table.rows().size();
    result.columns = table.namedColumns().size();
    if (request.transientsSheet && request.format != TTableFormat::xlsx)
        ko::raiseError(
            "table -> Only an xlsx workbook holds the transients in a sheet; write "
            "them to a CSV file of their own");
    switch (request.format) {
        case TTableFormat::csv:
            ko::replaceFile(request.path, [&](ko::TStream& stream) { table.writeCsv(stream); });
            break;
        case TTableFormat::xlsx:
            writeWorkbook(request.path, [&](TWorkbook& book) {
                writeValuesSheet(book, table);
                if (request.transientsSheet && values) writeTransientsSheet(book, *values);
            });
            break;
        case TTableFormat::geojson:
        case TTableFormat::kml: {
            size_t placed = 0;
            ko::replaceFile(request.path, [&](ko::TStream& stream) {
                placed = request.format == TTableFormat::kml ? writeKml(stream, table)
                                                             : writeGeoJson(stream, table);
            });
            result.unplaced = result.rows - placed;
            result.rows = placed;
            break;
        }
    }
    return result;
}

void countTransients(const TValueList& values, TTableExport& result) {
    for (const auto& value : values)
        if (auto* measurement = dynamic_cast<const TMeasureValue*>(value.get())) {
            result.transients += !measurement->samples.empty();
            result.samples += measurement->samples.size();
        }
}

}  // namespace

TTableExport exportTable(const TRecordWalk& walk, const TTableRequest& request) {
    TTableExport result = writeTableFile(valueTable(walk), request, &walk.values());
    if (!request.transientsPath.empty())
        ko::replaceFile(request.transientsPath,
                        [&](ko::TStream& stream) { writeTransientsCsv(stream, walk.values()); });
    if (!request.transientsPath.empty() || request.transientsSheet)
        countTransients(walk.values(), result);
    return result;
}

TTableExport exportTable(const std::vector<TLegacyItem>& items, const TTableRequest& request) {
    return writeTableFile(valueTable(items), request, nullptr);
}

TTableExport exportTable(const TRecordWalk& walk, const std::string& path,
                         const std::string& transientsPath) {
    return exportTable(walk, TTableRequest{path, TTableFormat::csv, transientsPath, false});
}

TTableExport exportTable(const std::vector<TLegacyItem>& items, const std::string& path) {
    return exportTable(items, TTableRequest{path, TTableFormat::csv, "", false});
}

}  // namespace verdimet
