// The value table as sheets of an Excel workbook: "Values" with the CSV table's columns and
// texts, figures as numbers with the decimals the table shows, times as date-times; units in
// the row under the names. "Transients" holds the measured curves in long form.
#pragma once

#include "exchange/value_table.h"
#include "exchange/workbook.h"

namespace verdimet {

void writeValuesSheet(TWorkbook& book, const TValueTable& table);
void writeTransientsSheet(TWorkbook& book, const TValueList& values);

}  // namespace verdimet
