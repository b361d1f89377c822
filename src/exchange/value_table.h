// A record's values as one table for analysis tools: a row per value, a column per reading or
// result name across the record, written as CSV in UTF-8, as an Excel workbook, or (the values
// that have a position) as points for maps in GeoJSON or KML; the measured transients in long
// form (one row per sample) beside it. Every format writes the same rows and texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/geo_point.h"
#include "data/legacy.h"
#include "data/record_walk.h"
#include "exchange/export_file.h"

namespace verdimet {

struct TTableRow {
    int number = 0;
    std::string time;  // ISO 8601 date and time of the instrument's clock; "" when not stamped
    std::optional<TTimeFields> timeFields;  // the same time, for formats that keep dates
    std::string kind;                       // the value's kind as a user reads it ("OJIP", "Fo")
    std::string title;
    std::vector<std::pair<size_t, std::string>> cells;  // named column, text
    std::string latitude, longitude;                    // signed decimal degrees, or ""
    std::string description;
};

class TValueTable {
  public:
    // Columns before and after the named ones.
    static constexpr const char* kLeadingColumns[] = {"Number", "Time", "Kind", "Title"};
    static constexpr const char* kTrailingColumns[] = {"Latitude", "Longitude", "Description"};

    // Starts a row; cells are added to the last row started. Texts are UTF-8.
    TTableRow& addRow();
    // A cell of the current row, under the named column (made when the name is new). A name
    // that one of the columns before or after has ("Time") is given as "Time (2)", so that
    // every column's title is its own.
    void addCell(const std::string& column, std::string text);

    const std::vector<std::string>& namedColumns() const { return columns_; }
    const std::vector<TTableRow>& rows() const { return rows_; }
    // The row's text in each named column, nullptr where it has none (a name twice in one
    // value's cell: the first).
    std::vector<const std::string*> namedCells(const TTableRow& row) const;
    // The header and every row, empty where a row lacks a column.
    void writeCsv(ko::TStream& stream) const;
    // The same as tab-separated text with a header row, each line ended by a line feed, as a
    // spreadsheet takes pasted cells; a tab or line break inside a text becomes a blank.
    std::string tabSeparated() const;

  private:
    std::vector<std::string> columns_;
    std::unordered_map<std::string, size_t> columnIndex_;
    std::vector<TTableRow> rows_;
};

// One figure of a value, as the table and the logbook keep it: a reading or result of its cell
// under its name. Texts are UTF-8.
struct TValueFigure {
    std::string name;
    // The unit that the value's title carries for its big figure ("°C" of "Temperature [°C]",
    // "%" of a nitrogen content); "" for every other figure.
    std::string unit;
    std::string text;  // as the grid shows it; "NaN", "Inf" or "-Inf" for a figure not finite
    double number = TCellContent::kNoNumber;  // NaN also for a word (a BWI risk, a plant's name)
    bool result = false;                      // computed from readings, not read
    // The table's column: the name, followed by " [unit]" when there is a unit.
    std::string column() const;
};

// The readings and results of a value's grid cell, in the cell's order: a measurement's visible
// results (to the accuracy shown), a single reading's lines and big figure. title is the value's
// title in UTF-8, the column of its big figure.
std::vector<TValueFigure> valueFigures(const TAnyValue& value, const std::string& title);
// The position of the record's GPS fix within a minute of the value's time, if any.
std::optional<TGeoPoint> valuePosition(const TRecordWalk& walk, const TAnyValue& value);
// The value's title as its grid column names it, in UTF-8.
std::string valueTitle(const TAnyValue& value);
// The kind of value as a user reads it, in UTF-8: a measurement's protocol ("OJIP", "NPQ"), a
// reading's title without its unit or wavelength ("Fo", "Temperature", "OD", "BWI").
std::string valueKind(const TAnyValue& value);
// The same from the value's class name and its UTF-8 title, as the logbook keeps them.
std::string valueKind(const std::string& className, const std::string& title);
// Decimal degrees as the table writes them: six digits after the point.
std::string degreesText(double degrees);

// A column's title split into the quantity and the unit it carries in brackets:
// "Temperature [°C]" is "Temperature" in "°C"; "OD 680 nm" and "Fv/Fm" have no unit.
// name + " [" + unit + "]" gives the title again.
struct TColumnTitle {
    std::string name, unit;
};
TColumnTitle splitColumnTitle(const std::string& title);

// A figure of the table as a number: the text is a decimal number (spaces around it allowed)
// or one of the words NaN, Inf and -Inf it uses for figures that are not finite. decimals is
// the count of digits after the point, -1 for a number with an exponent.
struct TTableNumber {
    double value = 0;
    int decimals = 0;
};
std::optional<TTableNumber> tableNumber(std::string_view text);

// The row's position when it has one on the globe (a map leaves out any other row).
std::optional<TGeoPoint> tablePosition(const TTableRow& row);

// Every value of a walked record with the readings and results its grid cell shows (results of
// measurements to the accuracy shown there), its position and description.
TValueTable valueTable(const TRecordWalk& walk);
// The same for some of its values: those of these grid columns (1 for the first value), in
// the order given; a column without a value is left out.
TValueTable valueTable(const TRecordWalk& walk, const std::vector<int>& columns);
// The items of an oldest-generation record: their Ft or QY figure.
TValueTable valueTable(const std::vector<TLegacyItem>& items);

// The transients in long form: value number, time in microseconds, signal.
inline constexpr const char* kTransientColumns[] = {"Number", "Time [us]", "Signal"};
void writeTransientsCsv(ko::TStream& stream, const TValueList& values);
// Calls back with every sample of every measured transient, in the order of the values.
void forEachSample(const TValueList& values,
                   const std::function<void(int number, int32_t time, int32_t signal)>& sample);
// Some value holds a measured transient, for a file of its own beside the table.
bool hasTransients(const TValueList& values);

enum class TTableFormat {
    csv,      // comma-separated text, a row per value
    xlsx,     // Excel workbook: sheet "Values", and "Transients" when asked
    geojson,  // RFC 7946 FeatureCollection of points: the values that have a position
    kml,      // KML 2.2, a placemark per value that has a position
};
// "csv", "xlsx", "geojson", "kml": also the file name extension of the format.
const char* tableFormatName(TTableFormat format);
std::optional<TTableFormat> tableFormatNamed(std::string_view name);
// The format a file name's extension names (any letter case); csv for any other name.
TTableFormat tableFormatForPath(const std::string& path);

struct TTableRequest {
    std::string path;  // the table's file
    TTableFormat format = TTableFormat::csv;
    // The transients in long form: in a CSV file of this name (any format; "" for none) ...
    std::string transientsPath;
    // ... or, for a workbook, in its sheet "Transients".
    bool transientsSheet = false;
};

struct TTableExport {
    size_t rows = 0;        // values written
    size_t columns = 0;     // named columns (readings and results)
    size_t unplaced = 0;    // values left out of a map for want of a position
    size_t transients = 0;  // values whose transient was written
    size_t samples = 0;     // rows of the transient file or sheet
};

// Writes the table (and the transients when asked) to files, each replacing the file of its
// name only once it is complete. Raises on any failure, and when a workbook's transients are
// asked for in a format other than xlsx.
TTableExport exportTable(const TRecordWalk& walk, const TTableRequest& request);
TTableExport exportTable(const std::vector<TLegacyItem>& items, const TTableRequest& request);
// The CSV table, and unless transientsPath is empty the transients as CSV.
TTableExport exportTable(const TRecordWalk& walk, const std::string& path,
                         const std::string& transientsPath = "");
TTableExport exportTable(const std::vector<TLegacyItem>& items, const std::string& path);

}  // namespace verdimet
