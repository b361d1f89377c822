// Excel workbooks (.xlsx) written through libxlsxwriter: sheets of rows under a header of column
// names, and a row of their units below it; both stay in view (frozen) as the sheet scrolls.
// Numbers are numbers, times Excel date-times, texts UTF-8. The file is written whole or not at
// all: a workbook that fails half-way leaves the file of its name as it was.
//
//     writeWorkbook("stats.xlsx", [&](TWorkbook& book) {
//         TSheetWriter sheet(book, "Statistics", {{"Group"}, {"Parameter"}, {"n"}, {"Mean"}});
//         for (const TStatisticsRow& row : rows) {
//             sheet.text(row.group);
//             sheet.text(row.parameter);
//             sheet.number(double(row.n));
//             sheet.number(row.mean);
//             sheet.endRow();
//         }
//     });
//
// Rows are written in order and not kept: a sheet of a million rows needs little memory. A sheet
// that reaches Excel's last row goes on in a sheet of its own under the same header, named
// "Transients (2)", "Transients (3)" and so on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/timestamp.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace verdimet {

class TWorkbook {
  public:
    // Excel's limits: rows and columns of a sheet, characters of a cell's text.
    static constexpr uint32_t kMaxRows = 1048576;
    static constexpr uint32_t kMaxColumns = 16384;
    static constexpr size_t kMaxTextLength = 32767;

    // A workbook to be written to the file; nothing is written before close(). Errors name
    // the file shownAs (the one the user asked for, where path is a temporary file).
    explicit TWorkbook(const std::string& path, const std::string& shownAs = "");
    // A workbook that was not closed is dropped without a file.
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    // Writes the file. Raises when it cannot be written.
    void close();

    // A new sheet of that name (at most 31 characters, none of []:*?/\). Raises when the name
    // cannot be a sheet's.
    lxw_worksheet* addSheet(const std::string& name);
    // The shared cell formats: bold, a date and time, a number with so many decimals (up to 30;
    // -1: Excel's general format).
    lxw_format* boldFormat() const { return bold_; }
    lxw_format* dateTimeFormat() const { return dateTime_; }
    lxw_format* numberFormat(int decimals);

  private:
    lxw_workbook* book_ = nullptr;
    std::string shownAs_;
    lxw_format* bold_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    std::vector<lxw_format*> decimals_;  // by number of decimals, made when first asked for
};

// Writes a workbook to the path through a temporary file beside it, which takes the path's name
// only once the workbook is complete. Raises on any failure of the filler or the file.
void writeWorkbook(const std::string& path, const std::function<void(TWorkbook& book)>& fill);

struct TSheetColumn {
    TSheetColumn(std::string name, std::string unit = "", double width = 0)
        : name(std::move(name)), unit(std::move(unit)), width(width) {}

    std::string name;
    std::string unit;  // shown in the units row; "" for none
    double width = 0;  // in characters; 0: from the name and the unit
};

class TSheetWriter {
  public:
    // Adds the sheet with its header rows: the names, and the units below them. maxRows is
    // where the sheet goes on in the next (Excel's last row, or fewer for tests). Raises for
    // more columns than a sheet holds.
    TSheetWriter(TWorkbook& book, std::string name, std::vector<TSheetColumn> columns,
                 uint32_t maxRows = TWorkbook::kMaxRows);

    // The cells of the current row, from the first column on. A row may stop short; a cell
    // beyond the last column raises. Each raises when the library refuses the cell (a text
    // longer than kMaxTextLength), naming the sheet and the cell.
    void text(std::string_view text);  // "" leaves the cell empty
    // A number shown with that many decimals (-1: as Excel shows it). NaN and the infinities,
    // which Excel does not have, are the texts NaN, Inf and -Inf, as in the CSV table.
    void number(double value, int decimals = -1);
    // A valid date and time as an Excel date-time; any other fields as ISO 8601 text.
    void dateTime(const TTimeFields& fields);
    void blank();
    void endRow();

    // Rows written under the header, over every sheet this writer started.
    uint64_t rowsWritten() const { return rowsWritten_; }

  private:
    void startSheet();
    uint16_t nextColumn();
    void check(int error, uint32_t row, uint16_t column) const;

    TWorkbook& book_;
    std::string name_;
    std::vector<TSheetColumn> columns_;
    uint32_t maxRows_;
    lxw_worksheet* sheet_ = nullptr;
    std::string sheetName_;
    int sheets_ = 0;
    uint32_t row_ = 0;     // the current row of the current sheet
    uint16_t column_ = 0;  // the next cell of the current row
    uint64_t rowsWritten_ = 0;
};

}  // namespace verdimet
