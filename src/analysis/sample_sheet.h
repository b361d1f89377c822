// A sample sheet: the experiment's plan as a CSV table, one row per measurement, naming its
// group and any further factors (plot, genotype, ...). A row finds its measurement by its
// number in the document (column `index`) or by the nearest time of measurement (column
// `time`); a column `file` keeps a row to the document of that file name.
//
//     index,group,genotype          time,group
//     1,control,wt                  2024-05-15T07:35:44,drought
//     2,drought,wt                  2024-05-15 07:41,control
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/measurements.h"

namespace verdimet {

struct TSheetRow {
    int row = 0;  // the row's number in the table, the header being row 1
    std::string group;
    std::string file;                  // "" for every document
    std::optional<int> index;          // joined by number in the document
    std::optional<int64_t> seconds;    // or by time (seconds since 1970, as TMeasurement)
    std::vector<std::string> factors;  // by the sheet's factorNames()
};

class TSampleSheet {
  public:
    // A sheet larger than this is refused: it would not be a plan of measurements.
    static constexpr size_t kMaxBytes = 16 << 20;

    // The sheet from CSV text; `name` names it in errors. Column names are matched without
    // regard to case. Raises "sample sheet NAME: ..." for a sheet without a `group` column or
    // without either `index` or `time`, a number or time that cannot be read, or two rows for
    // the same measurement.
    static TSampleSheet parse(std::string_view text, const std::string& name);
    // The sheet of a file; raises as parse does and when the file cannot be read.
    static TSampleSheet read(const std::string& path);

    // The row of a measurement: the one of its index (and file), or the one nearest in time
    // within the tolerance (the earlier of two as near). Null when none fits.
    const TSheetRow* match(const TMeasurement& measurement, double toleranceSeconds) const;

    bool joinsByIndex() const { return byIndex_; }
    const std::vector<std::string>& factorNames() const { return factorNames_; }
    const std::vector<TSheetRow>& rows() const { return rows_; }

  private:
    std::vector<TSheetRow> rows_;
    std::vector<std::string> factorNames_;
    bool byIndex_ = true;
    std::unordered_multimap<int, size_t> indexRows_;  // index -> rows
    std::vector<size_t> byTime_;                      // rows in order of time
};

// Seconds since 1970 of "YYYY-MM-DD HH:MM[:SS]" (or with a T), or of the grid's time text
// "H:MM:SS  D.M.YYYY"; nothing when the text is neither or no real date.
std::optional<int64_t> parseMeasurementTime(const std::string& text);

}  // namespace verdimet
