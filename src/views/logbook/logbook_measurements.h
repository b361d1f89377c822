// The logbook's measurements as the experiment tools take them: each with its id as its
// number, its logbook group, every figure under its table column name, its transient and the
// levels of its rise. It sits above both the logbook and the analysis folder, which know
// nothing of each other. Runs on whichever thread owns the connection.
//
//     TLogbook logbook(path, false);
//     const TMeasurementSet set = logbookMeasurements(logbook, logbook.ids(filter));
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/measurements.h"

namespace verdimet {
class TLogbook;
}

verdimet::TMeasurementSet logbookMeasurements(verdimet::TLogbook& logbook,
                                              const std::vector<int64_t>& ids);
