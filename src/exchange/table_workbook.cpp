/*
 * Fills workbook sheets from a value table. The column list is built first and handed to
 * TSheetWriter; then each row makes one call per column, in the same order, and ends with endRow.
 */
#include "exchange/table_workbook.h"

#include <iterator>

namespace verdimet {

namespace {

// Splits "Temperature [°C]" into the column name "Temperature" and the unit "°C"; a title without
// a bracketed unit keeps an empty unit.
TSheetColumn sheetColumn(const std::string& title) {
    TColumnTitle split = splitColumnTitle(title);
    return {std::move(split.name), std::move(split.unit)};
}

// A figure as a number when it reads as one, as the CSV's readers take it; otherwise its text.
void writeFigure(TSheetWriter& sheet, const std::string& text) {
    // Worked example: "12.50" is written as 12.5 with 2 decimals, and "NaN" and "Inf" also read as
    // numbers, while "high" stays text.
    if (const auto number = tableNumber(text))
        sheet.number(number->value, number->decimals);
    else
        sheet.text(text);
}

}  // namespace

void writeValuesSheet(TWorkbook& book, const TValueTable& table) {
    // Number, Time ("2020-06-01 10:05:20"), Kind ("TMeasureValue"), Title; the named columns;
    // Latitude, Longitude, Description.
    const double leadingWidths[] = {0, 20, 16, 16};
    const double trailingWidths[] = {0, 0, 40};
    std::vector<TSheetColumn> columns;
    // The four leading columns, the named columns and the three trailing columns here must match
    // the four, named and three calls made for each row below.
    for (size_t c = 0; c < std::size(TValueTable::kLeadingColumns); ++c)
        columns.emplace_back(TValueTable::kLeadingColumns[c], "", leadingWidths[c]);
    for (const std::string& title : table.namedColumns())
        columns.push_back(sheetColumn(title));
    for (size_t c = 0; c < std::size(TValueTable::kTrailingColumns); ++c)
        columns.emplace_back(TValueTable::kTrailingColumns[c], "", trailingWidths[c]);

    TSheetWriter sheet(book, "Values", std::move(columns));
    for (const TTableRow& row : table.rows()) {
        sheet.number(row.number);
        if (row.timeFields)
            sheet.dateTime(*row.timeFields);
        else
            sheet.text(row.time);
        sheet.text(row.kind);
        sheet.text(row.title);
        for (const std::string* text : table.namedCells(row)) {
            if (text)
                writeFigure(sheet, *text);
            else
                sheet.blank();
        }
        writeFigure(sheet, row.latitude);
        writeFigure(sheet, row.longitude);
        sheet.text(row.description);
        sheet.endRow();
    }
}

void writeTransientsSheet(TWorkbook& book, const TValueList& values) {
    std::vector<TSheetColumn> columns;
    for (const char* title : kTransientColumns)
        columns.push_back(sheetColumn(title));
    TSheetWriter sheet(book, "Transients", std::move(columns));
    // One sheet row per sample: the value's number, the sample's time and its signal.
    forEachSample(values, [&](int number, int32_t time, int32_t signal) {
        sheet.number(number);
        sheet.number(time);
        sheet.number(signal);
        sheet.endRow();
    });
}

}  // namespace verdimet
