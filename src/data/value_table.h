// A record's values as one table for analysis tools: a row per value, a column per reading or
// result name across the record, written as CSV in UTF-8; the measured transients in long form
// (one row per sample) beside it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "data/export_file.h"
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

// One figure of a value's cell under the name of its table column; `number` is meaningful
// where `numeric` (a reading, a result, a big figure) and may then be NaN or infinite.
struct TNamedFigure {
    std::string name;  // UTF-8, the unit in brackets where the cell gives one: "Temperature [°C]"
    std::string text;  // as the table writes it
    double number = 0;
    bool numeric = false;
};
// The figures of a single-shot value's cell (not a protocol measurement's results), the big one
// under `title` (UTF-8). Empty when the cell cannot be shown.
std::vector<TNamedFigure> cellFigures(const TAnyValue& value, const std::string& title);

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
