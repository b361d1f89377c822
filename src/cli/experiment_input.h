// What stats and curves share: the experiment's input (analysis/experiment_input.h) as the
// command line names it, and the note on the measurements left without a group.
#pragma once

#include "analysis/experiment_input.h"

namespace verdimet::cli {

using ExperimentOptions = TExperimentInput;

// Says on stderr how many measurements have no group (once the output is written).
void noteUngrouped(const TMeasurementSet& set, const TGrouping& grouping);

}  // namespace verdimet::cli
