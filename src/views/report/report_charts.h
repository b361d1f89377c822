// The report's charts, drawn as vectors: a box plot per parameter, the groups' means on a
// radar, the groups' mean transients and their differences to the control.
#pragma once

#include "analysis/experiment_report.h"
#include "views/report/report_layout.h"

void addCharts(ReportLayout& layout, const verdimet::TExperimentReport& report);
