// A record's values as one table for analysis tools: a row per value, a column per reading or
// result name across the record, written as CSV in UTF-8; the measured transients in long form
// (one row per sample) beside it.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/export_file.h"
#include "data/geo_point.h"
#include "data/legacy.h"
#include "data/record_walk.h"

namespace verdimet {

struct TTableRow {
    int number = 0;
    std::string time;  // ISO 8601 date and time of the instrument's clock; "" when not stamped
    std::string kind;  // the value's class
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
    // A cell of the current row, under the named column (made when the name is new).
    void addCell(const std::string& column, std::string text);

    const std::vector<std::string>& namedColumns() const { return columns_; }
    const std::vector<TTableRow>& rows() const { return rows_; }
    // The header and every row, empty where a row lacks a column.
    void writeCsv(ko::TStream& stream) const;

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
// Decimal degrees as the table writes them: six digits after the point.
std::string degreesText(double degrees);

// Every value of a walked record with the readings and results its grid cell shows (results of
// measurements to the accuracy shown there), its position and description.
TValueTable valueTable(const TRecordWalk& walk);
// The items of an oldest-generation record: their Ft or QY figure.
TValueTable valueTable(const std::vector<TLegacyItem>& items);

// The transients in long form: value number, time in microseconds, signal.
void writeTransientsCsv(ko::TStream& stream, const TValueList& values);
// Some value holds a measured transient, for a file of its own beside the table.
bool hasTransients(const TValueList& values);

struct TTableExport {
    size_t rows = 0;        // values written
    size_t columns = 0;     // named columns (readings and results)
    size_t transients = 0;  // values whose transient was written
    size_t samples = 0;     // rows of the transient file
};

// Writes the table (and, unless transientsPath is empty, the transients) to files, each
// replacing the file of its name only once it is complete. Raises on any failure.
TTableExport exportTable(const TRecordWalk& walk, const std::string& path,
                         const std::string& transientsPath = "");
TTableExport exportTable(const std::vector<TLegacyItem>& items, const std::string& path);

}  // namespace verdimet
