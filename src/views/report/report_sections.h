// The sections of an experiment's printed report, each laid out on the report's pages:
// the title page, the statistics table, the charts and the list of the measurements.
#pragma once

#include <QString>
#include <string>

#include "analysis/experiment_report.h"
#include "views/report/report_layout.h"

void addTitlePage(ReportLayout& layout, const verdimet::TExperimentReport& report);
void addStatisticsTable(ReportLayout& layout, const verdimet::TExperimentReport& report);
void addMeasurementList(ReportLayout& layout, const verdimet::TExperimentReport& report);

// A figure as the report prints it: four significant digits, "–" for none.
QString reportFigure(double value);
// A p value: three significant digits, "< 0.0001" below that, "–" for none.
QString reportP(double p);
// An ISO 8601 time of the report as "2024-05-14 08:30:15".
QString reportTime(const std::string& iso);
