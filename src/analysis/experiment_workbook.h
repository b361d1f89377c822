// An experiment as an Excel workbook: the sheet "Values" with a row per measurement (its
// number, time, kind, protocol, description, group and every parameter), and the sheet
// "Statistics" with the rows of the statistics table as the CSV has them.
//
//     writeWorkbook(path, [&](TWorkbook& book) {
//         writeMeasurementsSheet(book, set, grouping);
//         writeStatisticsSheet(book, table);
//     });
#pragma once

#include <span>

#include "analysis/group_statistics.h"
#include "analysis/grouping.h"
#include "analysis/measurements.h"
#include "exchange/workbook.h"

namespace verdimet {

void writeMeasurementsSheet(TWorkbook& book, const TMeasurementSet& set, const TGrouping& grouping);
void writeStatisticsSheet(TWorkbook& book, std::span<const TParameterStatistics> table);

}  // namespace verdimet
