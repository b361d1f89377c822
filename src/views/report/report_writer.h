// An experiment's report as a PDF for printing and filing: A4, a title page (sources,
// instrument, dates, number of measurements, the formula configuration's fingerprint), the
// statistics table, the charts as vector drawings and the list of the measurements, every page
// numbered "Page 2 of N". Texts stay text, so the file can be searched and copied from.
//
//     QString error;
//     if (!writeReport(verdimet::experimentReport(set, input), "field.pdf", &error)) ...
#pragma once

#include <QString>

#include "analysis/experiment_report.h"

// Writes the report whole or not at all (a file of that name stays as it was on failure).
// False with one line in error (what failed and what to do) when the file cannot be written.
bool writeReport(const verdimet::TExperimentReport& report, const QString& pdfPath, QString* error);

// "Verdimet experiment report: field.dat, ...": the report's title in the footer and the PDF.
QString reportTitle(const verdimet::TExperimentReport& report);
