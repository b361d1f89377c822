// The note stats and curves end with.
#include "cli/experiment_input.h"

#include <cstdio>

namespace verdimet::cli {

void noteUngrouped(const TMeasurementSet& set, const TGrouping& grouping) {
    if (grouping.ungrouped > 0)
        std::fprintf(stderr, "verdimet-cli: %zu of %zu measurements have no group; listed as %s\n",
                     grouping.ungrouped, set.measurements().size(), kNoGroupName);
}

}  // namespace verdimet::cli
