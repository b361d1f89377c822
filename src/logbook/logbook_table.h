// Logged measurements as the table export writes a record's values: the same columns as
// `verdimet-cli table` and File > Export Table, one row per measurement, numbered by its id in
// the logbook.
#pragma once

#include <string>
#include <vector>

#include "exchange/value_table.h"
#include "logbook/logbook.h"

namespace verdimet {

TValueTable logbookTable(const std::vector<TLoggedMeasurement>& measurements);

// Writes the table of every measurement the filter takes, in time order; the file is replaced
// only once it is complete. Raises on any failure.
TTableExport exportLogbookTable(TLogbook& logbook, const TLogbookFilter& filter,
                                const std::string& path);

}  // namespace verdimet
