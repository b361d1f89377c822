/*
 * Writes Excel workbooks through libxlsxwriter in its constant-memory mode. TWorkbook owns the
 * library's workbook and its shared formats, making one number format per count of decimals when
 * first asked for it. TSheetWriter places cells left to right through nextColumn, which refuses a
 * cell past the last column and starts a continuation sheet once the row limit is reached.
 * writeWorkbook builds the book in a temporary file and closes it inside the replacement, so a
 * filler that raises leaves no workbook written. Callers write a row's cells, then endRow, in row
 * order.
 */
#include "exchange/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

#include "data/calendar.h"
#include "foundation/log.h"
#include "foundation/safe_file.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

constexpr int kMaxDecimals = 30;  // the most an Excel number format shows
constexpr uint32_t kHeaderRows = 2;

// "A", "B", ... "Z", "AA": a column as Excel names it.
std::string columnLetters(uint16_t column) {
    // Bijective base 26 from a zero-based column: column 25 gives n=26, so "Z"; column 26 gives
    // n=27, so 'A' and then n=1, so "AA".
    std::string letters;
    for (unsigned n = column + 1u; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

// Wide enough for the name, the unit and the figures below them, within reason.
double columnWidth(const TSheetColumn& column) {
    if (column.width > 0) return column.width;
    const size_t widest = std::max(column.name.size(), column.unit.size());
    // Sizes count UTF-8 bytes; a name "n" gives 1+2=3, raised to the least width of 8.
    return double(std::clamp<size_t>(widest + 2, 8, 40));
}

}  // namespace

TWorkbook::TWorkbook(const std::string& path, const std::string& shownAs)
    : shownAs_(shownAs.empty() ? path : shownAs) {
    // Rows go to a temporary file as they are finished, so memory does not grow with the sheet;
    // texts are then written in their cells, not in a shared table.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    book_ = workbook_new_opt(path.c_str(), &options);
    if (!book_) ko::raiseError("Workbook -> Cannot start the workbook '%s'", shownAs_.c_str());
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    dateTime_ = workbook_add_format(book_);
    format_set_num_format(dateTime_, "yyyy-mm-dd hh:mm:ss");
}

TWorkbook::~TWorkbook() {
    if (book_) lxw_workbook_free(book_);
}

void TWorkbook::close() {
    lxw_workbook* book = book_;
    // Clearing it first keeps the destructor from freeing the book a second time when close
    // raises.
    book_ = nullptr;  // workbook_close frees it, whatever it returns
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        ko::raiseError(
            "Workbook -> Cannot write the workbook '%s' (%s); check the folder and "
            "the free space",
            shownAs_.c_str(), lxw_strerror(error));
}

lxw_worksheet* TWorkbook::addSheet(const std::string& name) {
    const lxw_error invalid = workbook_validate_sheet_name(book_, name.c_str());
    if (invalid != LXW_NO_ERROR)
        ko::raiseError("Workbook -> '%s' cannot name a sheet: %s", name.c_str(),
                       lxw_strerror(invalid));
    lxw_worksheet* sheet = workbook_add_worksheet(book_, name.c_str());
    if (!sheet)
        ko::raiseError("Workbook -> Cannot add the sheet '%s' (no temporary file?)", name.c_str());
    return sheet;
}

lxw_format* TWorkbook::numberFormat(int decimals) {
    // A null format leaves the library's default, which Excel shows as General.
    if (decimals < 0) return nullptr;
    decimals = std::min(decimals, kMaxDecimals);
    // Slots between are left null until their count is asked for; 3 decimals gives the code
    // "0.000", and 0 gives "0".
    if (decimals_.size() <= size_t(decimals)) decimals_.resize(decimals + 1, nullptr);
    lxw_format*& format = decimals_[decimals];
    if (!format) {
        format = workbook_add_format(book_);
        const std::string code = decimals == 0 ? "0" : "0." + std::string(decimals, '0');
        format_set_num_format(format, code.c_str());
    }
    return format;
}

void writeWorkbook(const std::string& path, const std::function<void(TWorkbook& book)>& fill) {
    ko::replaceFileByPath(path, [&](const std::string& temporary) {
        // Errors name the user's path, not the temporary one.
        TWorkbook book(temporary, path);
        fill(book);
        book.close();
    });
}

TSheetWriter::TSheetWriter(TWorkbook& book, std::string name, std::vector<TSheetColumn> columns,
                           uint32_t maxRows)
    : book_(book),
      name_(std::move(name)),
      columns_(std::move(columns)),
      maxRows_(std::clamp(maxRows, kHeaderRows + 1, TWorkbook::kMaxRows)) {
    if (columns_.size() > TWorkbook::kMaxColumns)
        ko::raiseError("Workbook -> The sheet '%s' would have %zu columns, more than Excel's %u",
                       name_.c_str(), columns_.size(), TWorkbook::kMaxColumns);
    startSheet();
}

void TSheetWriter::startSheet() {
    ++sheets_;
    // A later sheet is "name (2)", "name (3)"; addSheet checks the name with its suffix too.
    sheetName_ = sheets_ == 1 ? name_ : name_ + " (" + std::to_string(sheets_) + ")";
    sheet_ = book_.addSheet(sheetName_);
    // Row by row: a row is final once the next one is begun.
    for (uint16_t c = 0; c < columns_.size(); ++c) {
        check(worksheet_set_column(sheet_, c, c, columnWidth(columns_[c]), nullptr), 0, c);
        if (!columns_[c].name.empty())
            check(
                worksheet_write_string(sheet_, 0, c, columns_[c].name.c_str(), book_.boldFormat()),
                0, c);
    }
    // Units come in a second pass: in constant-memory mode row 0 is final once row 1 is written,
    // so no name may follow a unit.
    for (uint16_t c = 0; c < columns_.size(); ++c)
        if (!columns_[c].unit.empty())
            check(worksheet_write_string(sheet_, 1, c, columns_[c].unit.c_str(), nullptr), 1, c);
    // Freezes the two header rows and no columns.
    worksheet_freeze_panes(sheet_, kHeaderRows, 0);
    row_ = kHeaderRows;
    column_ = 0;
}

uint16_t TSheetWriter::nextColumn() {
    if (column_ >= columns_.size())
        ko::raiseError("Workbook -> A row of the sheet '%s' has more cells than its %zu columns",
                       name_.c_str(), columns_.size());
    // The switch happens at a row's first cell: with maxRows 3, data rows go to row 2, endRow
    // makes row_ 3, and the next first cell starts a sheet with row_ back at 2.
    if (row_ >= maxRows_ && column_ == 0) startSheet();
    return column_++;
}

void TSheetWriter::check(int error, uint32_t row, uint16_t column) const {
    // Cells are named as Excel shows them, with rows counted from 1: row 0, column 0 is
    // "Sheet!A1".
    if (error != LXW_NO_ERROR)
        ko::raiseError("Workbook -> Cannot write the cell %s!%s%u: %s", sheetName_.c_str(),
                       columnLetters(column).c_str(), row + 1,
                       lxw_strerror(static_cast<lxw_error>(error)));
}

void TSheetWriter::text(std::string_view text) {
    const uint16_t column = nextColumn();
    if (text.empty()) return;
    const std::string copy(text);  // the library wants it ended by a zero
    check(worksheet_write_string(sheet_, row_, column, copy.c_str(), nullptr), row_, column);
}

void TSheetWriter::number(double value, int decimals) {
    // text() takes the column itself, so the cell is claimed only once.
    if (!std::isfinite(value)) return text(ko::nonFiniteText(value));
    const uint16_t column = nextColumn();
    check(worksheet_write_number(sheet_, row_, column, value, book_.numberFormat(decimals)), row_,
          column);
}

void TSheetWriter::dateTime(const TTimeFields& fields) {
    // Fields that are not a valid date and time keep their place as ISO 8601 text.
    if (!isValidDateTime(fields)) return text(isoTimeText(fields));
    const uint16_t column = nextColumn();
    lxw_datetime when = {fields.year, fields.month,  fields.day,
                         fields.hour, fields.minute, double(fields.second)};
    check(worksheet_write_datetime(sheet_, row_, column, &when, book_.dateTimeFormat()), row_,
          column);
}

void TSheetWriter::blank() {
    // Only claims the column, so the cell stays empty.
    nextColumn();
}

void TSheetWriter::endRow() {
    if (row_ >= maxRows_) startSheet();  // a row without a cell still takes its place
    ++row_;
    column_ = 0;
    // Counts every ended row, empty ones too, across all sheets of this writer.
    ++rowsWritten_;
}

}  // namespace verdimet
