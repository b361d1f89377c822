/*
 * Turns the values of a record walk, or a list of legacy Ft/QY items, into a TValueTable and
 * writes it as CSV, tab-separated text, xlsx, GeoJSON or KML. Each value becomes a row with fixed
 * leading fields, one cell per figure from valueFigures under a column titled by the figure's name
 * and unit, and a position from the record's GPS when it has one. Columns are added in the order
 * their figures first appear, so rows need not share columns; namedCells lines each row up with
 * them and leaves gaps. exportTable picks the format, writes the file and, on request, the
 * transients.
 */
#include "exchange/value_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "data/geo_point.h"
#include "data/value_kinds.h"
#include "exchange/table_geojson.h"
#include "exchange/table_kml.h"
#include "exchange/table_workbook.h"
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
    // Worked example: "  12.3 " becomes "12.3", "-nan" becomes "NaN" and "  " becomes empty.
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    if (text == "nan" || text == "-nan") return "NaN";
    if (text == "inf") return "Inf";
    if (text == "-inf") return "-Inf";
    return text;
}

// The big figure's column is the title, which carries the figure's unit in brackets
// ("Temperature [°C]"); a nitrogen content is in percent whatever its title.
void splitUnit(TValueFigure& figure, const std::string& title) {
    TColumnTitle split = splitColumnTitle(title);
    figure.name = std::move(split.name);
    figure.unit = std::move(split.unit);
}

// Only results marked visible give figures; each is flagged as a result, with its name converted
// from Windows Latin-1 and non-finite values written by nonFiniteText.
std::vector<TValueFigure> measurementFigures(const TMeasureValue& measurement) {
    std::vector<TValueFigure> figures;
    for (const TMeasureValue::TNumInfo& result : measurement.results)
        if (result.visible) {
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
    // A cell that cannot be built, where cellContent raises ko::Exception, gives the value no
    // figures, so its row keeps only its fixed fields.
    try {
        cell = value.cellContent();
    } catch (const ko::Exception&) {
        return figures;  // a nitrogen reading without its calibration: the title names the fault
    }
    const bool nitrogen = dynamic_cast<const TNValue*>(&value) != nullptr;
    const char* const nitrogenLines[] = {"Plant", "Part"};
    size_t centred = 0;
    for (const TCellItem& item : cell.items) {
        TValueFigure figure;
        figure.name = windowsLatin1ToUtf8(item.label);
        figure.number = item.numeric ? item.number : TCellContent::kNoNumber;
        switch (item.kind) {
            case TCellItem::bigText:
                figure.text = figureText(item.text);
                figure.result = true;
                // The big figure's name: "Risk" for a BWI value; the title with unit "%" for a
                // nitrogen text like "12.5%", which sheds its sign (a lone "%" is not split);
                // otherwise the title's name and bracketed unit.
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
                // Readings keep their text untouched, without figureText's trimming.
                figure.text = item.text;
                break;
            case TCellItem::result:
            case TCellItem::split:
                figure.text =
                    std::isfinite(item.number) ? figureText(item.text) : nonFiniteText(item.number);
                // Split items are written like results but are not flagged as results.
                figure.result = item.kind == TCellItem::result;
                break;
            case TCellItem::centred:
                // Only the first two centred lines of a nitrogen value are kept, named Plant and
                // Part and given no number; other centred lines are dropped.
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
    // A figure column named like one of the fixed leading or trailing columns gets " (2)"
    // appended, so the header keeps distinct names; a title seen before reuses its index.
    auto fixed = [&](const char* name) { return column == name; };
    const bool taken = std::any_of(std::begin(kLeadingColumns), std::end(kLeadingColumns), fixed) ||
                       std::any_of(std::begin(kTrailingColumns), std::end(kTrailingColumns), fixed);
    const std::string title = taken ? column + " (2)" : column;
    auto [at, added] = columnIndex_.try_emplace(title, columns_.size());
    if (added) columns_.push_back(title);
    // Appends to the last row, so addRow must come first; the row stores the column's index, not
    // its title.
    rows_.back().cells.emplace_back(at->second, std::move(text));
}

std::vector<const std::string*> TValueTable::namedCells(const TTableRow& row) const {
    // A dense vector with one slot per column, null where the row has no cell; when a row has two
    // cells for one column, the first is kept.
    std::vector<const std::string*> named(columns_.size());
    for (const auto& [column, text] : row.cells)
        if (!named[column]) named[column] = &text;
    return named;
}

// The header and every row write the leading, named and trailing columns in the same order;
// missing cells become empty fields.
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

std::string TValueTable::tabSeparated() const {
    std::string text;
    // Tabs and line ends inside a field become spaces, so each field stays in its column and each
    // row on its line; std::exchange leaves only the first header field without a leading tab.
    auto field = [&](const std::string& value, bool first) {
        if (!first) text += '\t';
        for (char c : value)
            text += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    };
    bool first = true;
    for (const char* column : kLeadingColumns)
        field(column, std::exchange(first, false));
    for (const std::string& column : columns_)
        field(column, false);
    for (const char* column : kTrailingColumns)
        field(column, false);
    text += '\n';
    for (const TTableRow& row : rows_) {
        field(std::to_string(row.number), true);
        field(row.time, false);
        field(row.kind, false);
        field(row.title, false);
        for (const std::string* cell : namedCells(row))
            field(cell ? *cell : std::string(), false);
        field(row.latitude, false);
        field(row.longitude, false);
        field(row.description, false);
        text += '\n';
    }
    return text;
}

TColumnTitle splitColumnTitle(const std::string& title) {
    // Worked example: "T [C]" has open at 1 and gives {"T", "C"}. A title that starts with " [",
    // does not end in "]" or has another "]" after the bracket stays whole, with an empty unit.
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
    // The words the table writes for non-finite figures read back as numbers, with decimals -1.
    if (text == "NaN") return TTableNumber{std::nan(""), -1};
    if (text == "Inf") return TTableNumber{infinity, -1};
    if (text == "-Inf") return TTableNumber{-infinity, -1};
    // Only decimal digits: from_chars would also take "inf", "nan" and such words.
    if (text.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return std::nullopt;
    TTableNumber number;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number.value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Worked example: "12.50" gives 12.5 with 2 decimals and "1e3" gives 1000 with -1; a figure
    // with neither point nor exponent keeps TTableNumber's default decimals.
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

std::string TValueFigure::column() const {
    return unit.empty() ? name : name + " [" + unit + "]";
}

std::vector<TValueFigure> valueFigures(const TAnyValue& value, const std::string& title) {
    if (auto* measurement = dynamic_cast<const TMeasureValue*>(&value))
        return measurementFigures(*measurement);
    return cellFigures(value, title);
}

std::optional<TGeoPoint> valuePosition(const TRecordWalk& walk, const TAnyValue& value) {
    // Only TVerdimetRecord13 records carry GPS fixes; the fix matched to the value's time is
    // converted with geoPoint.
    const auto* withGps = dynamic_cast<const TVerdimetRecord13*>(&walk.record());
    if (!withGps) return std::nullopt;
    const auto fix = withGps->gps.match(value.time);
    if (!fix) return std::nullopt;
    return geoPoint(*fix);
}

std::string valueTitle(const TAnyValue& value) {
    return windowsLatin1ToUtf8(columnTitle(value));
}

std::string valueKind(const std::string& className, const std::string& title) {
    // The kinds whose titles carry a unit, a wavelength or an N-table entry's name.
    static const std::pair<const char*, const char*> kKinds[] = {
        {"TODValue", "OD"},           {"TNValue", "N"},     {"TTemperatureValue", "Temperature"},
        {"TVoltageValue", "Voltage"}, {"TPARValue", "PAR"},
    };
    for (const auto& [name, kind] : kKinds)
        if (className == name) return kind;
    return title;
}

std::string valueKind(const TAnyValue& value) {
    return valueKind(ko::className(typeid(value)), valueTitle(value));
}

std::string degreesText(double degrees) {
    // Six decimals: 48.1173 becomes "48.117300".
    return ko::formatText("%.6f", degrees);
}

namespace {

void addValueRow(TValueTable& table, const TRecordWalk& walk, const TAnyValue& value) {
    TTableRow& row = table.addRow();
    row.number = value.index;
    // The time text is built from the unpacked fields, which stay on the row for the workbook's
    // date-time cells and KML's TimeStamp.
    row.timeFields = unpackTime(value.time);
    row.time = isoTimeText(*row.timeFields);
    row.kind = valueKind(value);
    row.title = valueTitle(value);
    row.description = windowsLatin1ToUtf8(value.description);
    // Latitude and longitude stay empty when the record has no fix for the value.
    if (const auto point = valuePosition(walk, value)) {
        row.latitude = degreesText(point->latitude);
        row.longitude = degreesText(point->longitude);
    }
    // Figures are looked up with the converted title, and each becomes a cell under its name plus
    // bracketed unit.
    for (const TValueFigure& figure : valueFigures(value, row.title))
        table.addCell(figure.column(), figure.text);
}

}  // namespace

TValueTable valueTable(const TRecordWalk& walk) {
    TValueTable table;
    for (const auto& value : walk.values())
        addValueRow(table, walk, *value);
    return table;
}

TValueTable valueTable(const TRecordWalk& walk, const std::vector<int>& columns) {
    TValueTable table;
    // Requested columns that hold no value are skipped, so the table may have fewer rows than the
    // number of columns asked for.
    for (int column : columns)
        if (const TAnyValue* value = walk.valueAt(column)) addValueRow(table, walk, *value);
    return table;
}

TValueTable valueTable(const std::vector<TLegacyItem>& items) {
    TValueTable table;
    for (size_t i = 0; i < items.size(); ++i) {
        const TLegacyItem& item = items[i];
        TTableRow& row = table.addRow();
        // Legacy rows are numbered from 1 in list order and have no time, position or description;
        // their one cell's column is Ft or QY.
        row.number = int(i) + 1;
        row.title = item.kind == TLegacyItem::ft ? "Ft" : "QY";
        row.kind = row.title;
        table.addCell(row.title, item.kind == TLegacyItem::ft ? item.ftText() : item.qyText());
    }
    return table;
}

void forEachSample(const TValueList& values,
                   const std::function<void(int number, int32_t time, int32_t signal)>& sample) {
    // Each measurement's times are indexed alongside its samples, with one call per sample, in
    // value order.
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

// Returns true as soon as any measurement has a sample, so a list without measurements gives
// false.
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
    // Reached only for a value outside the four named formats.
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
    // A dot followed by a '/' belongs to a directory, not an extension: "out.d/values" is CSV,
    // while "out/Values.KML" is kml after lowercasing.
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
    // Checked before any file is written.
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
                // Legacy exports pass no values, so their workbook gets no transients sheet even
                // when one is asked for.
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
            // Worked example: 10 rows, of which 7 have a position, give rows 7 and unplaced 3.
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
            // transients counts the measurements with at least one sample; samples adds up all
            // their samples.
            result.transients += !measurement->samples.empty();
            result.samples += measurement->samples.size();
        }
}

}  // namespace

TTableExport exportTable(const TRecordWalk& walk, const TTableRequest& request) {
    // The transients CSV is written after the table file, and the counts are filled in only when
    // transients were asked for.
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
    // The CSV shortcut: no transients sheet, and a transients CSV only when a path is given.
    return exportTable(walk, TTableRequest{path, TTableFormat::csv, transientsPath, false});
}

TTableExport exportTable(const std::vector<TLegacyItem>& items, const std::string& path) {
    return exportTable(items, TTableRequest{path, TTableFormat::csv, "", false});
}

}  // namespace verdimet
