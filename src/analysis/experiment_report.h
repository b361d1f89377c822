// What a printed report of an experiment holds, gathered without regard to how it is drawn:
// where the measurements came from, their span in time, the formulas they were computed with,
// the statistics table, the group curves of the transients and the measurements themselves.
//
//     TExperimentInput input;
//     input.files = {"field.dat"};
//     input.groupBy = "description";
//     TExperimentReport report = experimentReport(loadMeasurements(input), input);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/experiment_input.h"
#include "analysis/group_statistics.h"
#include "analysis/grouping.h"
#include "analysis/measurements.h"
#include "analysis/transients.h"

namespace verdimet {

struct TExperimentReport {
    std::vector<std::string> sources;  // the files (or documents) read, in order
    std::string instrument;            // "" when no source names it
    std::string configuration;         // fingerprint of the formulas in force, "" for none
    std::string firstTime, lastTime;   // ISO 8601 of the instrument's clock, "" when unstamped
    TMeasurementSet set;
    TGrouping grouping;
    std::vector<size_t> parameters;  // into the set's parameters
    std::optional<std::string> control;
    std::vector<TParameterStatistics> statistics;
    TCurveSet curves;
    std::string curvesNote;  // why the curves are fewer than asked ("" when they are not)
};

// What a report holds before any grouping: the sources, the formulas' fingerprint, the set and
// its span in time. A window that has grouped and computed the measurements itself (the
// Experiments window) fills in the rest from its own results.
TExperimentReport reportBasis(TMeasurementSet set, std::vector<std::string> sources);

// The report of the measurements grouped as the input says. params names the parameters
// (comma-separated, "" for every one with a value); the transients are normalised as asked.
// Raises for a broken grouping, an unknown parameter or a control that is no group.
TExperimentReport experimentReport(TMeasurementSet set, const TExperimentInput& input,
                                   const std::string& params = "",
                                   TNormalisation normalisation = TNormalisation::v);

}  // namespace verdimet
