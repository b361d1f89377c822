// The statistics table of an experiment: per group and parameter the summary, against a
// control group Welch's t-test with Holm's adjustment across the groups compared, and per
// parameter a one-way ANOVA over the groups. Ungrouped measurements get a row of their own
// (summary only) and take part in no test.
//
//     const TGrouping grouping = assignGroups(set.measurements(), rules);
//     const auto table = groupStatistics(set, grouping, {*set.find("Fv/Fm")}, "control");
//     for (const TParameterStatistics& parameter : table)
//         for (const TGroupRow& row : parameter.rows) ...
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/grouping.h"
#include "analysis/measurements.h"
#include "analysis/statistics.h"

namespace verdimet {

// One group's values of one parameter; NaN where a measurement has none.
struct TGroupSample {
    std::string group;
    std::vector<double> values;
    bool ungrouped = false;
};

struct TGroupRow {
    std::string group;
    bool ungrouped = false;
    TSummary summary;
    bool compared = false;  // a group tested against the control (not the control itself)
    TWelch test;            // when compared
    double pHolm = kUndefined;
};

struct TParameterStatistics {
    std::string parameter;
    std::vector<TGroupRow> rows;  // in the order of the samples
    TAnova anova;                 // over the groups, the ungrouped left out
};

// The rows of one parameter; control is the index of the control sample (none: no tests).
TParameterStatistics compareGroups(const std::string& parameter,
                                   std::span<const TGroupSample> samples,
                                   std::optional<size_t> control);

// Each parameter's samples (indexes into the set's parameters): a sample per group in the
// grouping's order, then one of the ungrouped measurements when there are any. What the table
// below summarises and what a box plot draws.
std::vector<std::vector<TGroupSample>> groupSamples(const TMeasurementSet& set,
                                                    const TGrouping& grouping,
                                                    std::span<const size_t> parameters);

// The table for the parameters (indexes into the set's parameters): a row per group in the
// grouping's order, then one for the ungrouped measurements when there are any. Raises
// "no group 'NAME' to compare with; the groups are: ..." for a control that is not a group.
std::vector<TParameterStatistics> groupStatistics(const TMeasurementSet& set,
                                                  const TGrouping& grouping,
                                                  std::span<const size_t> parameters,
                                                  const std::optional<std::string>& control);

}  // namespace verdimet
