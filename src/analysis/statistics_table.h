// The statistics table of an experiment as CSV, a row per group and parameter: the summary,
// the test against the control (empty where no test is made) and the parameter's ANOVA.
// verdimet-cli stats writes it, and the Experiments window exports it.
#pragma once

#include <span>

#include "analysis/group_statistics.h"
#include "foundation/stream.h"

namespace verdimet {

// "group", "parameter", "n", "missing", "mean", ... "p_anova".
std::span<const char* const> statisticsColumns();

void writeStatisticsCsv(ko::TStream& stream, std::span<const TParameterStatistics> table);

}  // namespace verdimet
