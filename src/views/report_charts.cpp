/*
 * Adds no charts: addCharts leaves the layout as it was.
 */
#include "views/report_charts.h"

void addCharts(ReportLayout&, const verdimet::TExperimentReport&) {}
