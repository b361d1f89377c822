// What stats and curves share: the measurements of the files named, filtered by protocol, and
// their groups by the --group-by rule. The input is a list of plain measurements
// (analysis/measurements.h), so that another source (the logbook) only needs a loader of its
// own beside loadMeasurements.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/grouping.h"
#include "analysis/measurements.h"

namespace verdimet::cli {

struct ExperimentOptions {
    std::vector<std::string> files;
    bool image = false;     // the files are raw memory images
    std::string groupBy;    // group | description | regex:RE | sheet:FILE
    std::string control;    // "": no control
    std::string protocols;  // comma-separated; "": every measurement
    double tolerance = 60;  // seconds: a sheet joined by time
};

// The measurements of every file, in the order given, of the protocols named.
TMeasurementSet loadMeasurements(const ExperimentOptions& options);

// A --group-by value that cannot work (an unknown kind, a broken regular expression): the
// reason, for a usage error; "" when it is fine.
std::string checkGroupBy(const std::string& groupBy);

// The groups by the --group-by rule.
TGrouping groupMeasurements(const TMeasurementSet& set, const ExperimentOptions& options);
// Says on stderr how many measurements have no group (once the output is written).
void noteUngrouped(const TMeasurementSet& set, const TGrouping& grouping);

std::optional<std::string> controlOf(const ExperimentOptions& options);

// The items of a comma-separated list, blanks around them removed, empty ones left out.
std::vector<std::string> splitList(const std::string& list);

}  // namespace verdimet::cli
