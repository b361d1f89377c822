// One computation of the Experiments window: the groups by the rule chosen, the statistics of
// the chosen parameters against the control, the samples a box plot draws and the normalised
// curves. Plain functions over the analysis core, so that they run on a worker thread while
// the window stays usable; runExperiment never raises, it says what failed in `error`.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/group_statistics.h"
#include "analysis/grouping.h"
#include "analysis/measurements.h"
#include "analysis/transients.h"

enum class GroupBy {
    logbookGroup,  // only the group the logbook gives a measurement
    description,   // the description up to its first separator
    pattern,       // the one capture of a regular expression in the description
    sampleSheet,   // a CSV sample sheet's group column
};

struct ExperimentRequest {
    std::shared_ptr<const verdimet::TMeasurementSet> set;
    GroupBy groupBy = GroupBy::logbookGroup;
    std::string pattern;    // for GroupBy::pattern
    std::string sheetPath;  // for GroupBy::sampleSheet
    double toleranceSeconds = 60;
    std::optional<std::string> control;
    std::vector<size_t> parameters;  // into the set's parameters
    verdimet::TNormalisation normalisation = verdimet::TNormalisation::v;
};

struct ExperimentResult {
    verdimet::TGrouping grouping;
    std::optional<size_t> control;  // into the grouping's groups (and every parameter's rows)
    std::vector<verdimet::TParameterStatistics> table;
    std::vector<std::vector<verdimet::TGroupSample>> samples;  // by parameter, as the table
    verdimet::TCurveSet curves;
    std::string error;   // nothing computed: the rule does not work (a broken pattern, sheet)
    std::string remark;  // computed, but without the control chosen (or its curves), and why
};

ExperimentResult runExperiment(const ExperimentRequest& request);

// The parameters that some measurement has a value of, in the set's order.
std::vector<size_t> parametersWithValues(const verdimet::TMeasurementSet& set);
