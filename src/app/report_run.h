// `verdimet --report SOURCE... -o FILE`: the PDF report of data files or memory images written
// without a window, for scripts. It starts only what reading and computing need (the log, the
// record classes, the formulas, the user's settings), never the main window or the instrument.
#pragma once

#include <string>
#include <vector>

#include "analysis/experiment_input.h"
#include "analysis/experiment_report.h"

struct ReportCommand {
    verdimet::TExperimentInput input;  // input.files: the sources
    std::string output;                // the PDF to write
    std::string params;                // comma-separated; "": every parameter with a value
    std::string norm = "v";            // how the transients are normalised
    std::string logFile;               // "": the default log
};

// Writes the report; 0 on success, 1 with one line on stderr saying what failed.
int runReport(const ReportCommand& command);

// The instruments the sources name (images of the download archive carry it in their names),
// joined by ", "; "" when none does.
std::string instrumentsOfSources(const std::vector<std::string>& sources);

// Whether every source is an image of the download archive (read as memory images).
bool allArchivedImages(const std::vector<std::string>& sources);
