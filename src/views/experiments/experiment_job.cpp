/*
 * Turns a request from the Experiments window into the figures it shows. groupsOf maps the chosen
 * rule onto grouping rules and assigns every measurement a group; runExperiment then resolves the
 * control by name, gathers each chosen parameter's samples, compares the groups parameter by
 * parameter and builds the normalised curves. An exception anywhere in that path leaves a blank
 * result whose only content is `error`. A failure confined to the curves with the control is
 * retried without it and explained in `remark`. parametersWithValues lists the parameters that
 * some measurement actually has a value of.
 */
#include "views/experiments/experiment_job.h"

#include <cmath>
#include <exception>

#include "analysis/sample_sheet.h"

using namespace verdimet;

namespace {

// With logbookGroup no description rule is set, so only the groups the logbook gives count.
// Reading a sample sheet may throw, and runExperiment turns that into its error.
TGrouping groupsOf(const ExperimentRequest& request) {
    TGroupingRules rules;
    rules.toleranceSeconds = request.toleranceSeconds;
    std::optional<TSampleSheet> sheet;
    switch (request.groupBy) {
        case GroupBy::logbookGroup:
            break;
        case GroupBy::description:
            rules.description = TDescriptionRule::prefix();
            break;
        case GroupBy::pattern:
            rules.description = TDescriptionRule::pattern(request.pattern);
            break;
        case GroupBy::sampleSheet:
            sheet = TSampleSheet::read(request.sheetPath);
            // rules.sheet points into the local optional, so it is valid only until this function
            // returns, which covers the assignGroups call below.
            rules.sheet = &*sheet;
            break;
    }
    return assignGroups(request.set->measurements(), rules);
}

}  // namespace

ExperimentResult runExperiment(const ExperimentRequest& request) {
    ExperimentResult result;
    try {
        const TMeasurementSet& set = *request.set;
        result.grouping = groupsOf(request);
        // A control chosen under another grouping: the groups change, the choice goes.
        std::optional<std::string> control = request.control;
        // A control name that no group has any longer is dropped, so the comparison runs without a
        // control rather than failing.
        if (control && !result.grouping.find(*control)) {
            result.remark = "no group " + *control + " here; no control is compared with";
            control.reset();
        }
        // controlGroup turns the remaining name into an index into the grouping's groups; the
        // curves below are given the name instead.
        result.control = controlGroup(result.grouping, control);
        result.samples = groupSamples(set, result.grouping, request.parameters);
        // table[k], samples[k] and request.parameters[k] describe the same parameter; at() throws
        // on an index past the set's parameters, and that lands in the outer catch.
        result.table.reserve(request.parameters.size());
        for (size_t k = 0; k < request.parameters.size(); ++k)
            result.table.push_back(compareGroups(set.parameters().at(request.parameters[k]).name,
                                                 result.samples[k], result.control));
        try {
            result.curves = groupCurves(set, result.grouping, request.normalisation, control);
        } catch (const std::exception& e) {
            // A control without a transient: the curves are still worth seeing.
            result.curves = groupCurves(set, result.grouping, request.normalisation, std::nullopt);
            result.remark = std::string("curves without the control: ") + e.what();
        }
    } catch (const std::exception& e) {
        // Resetting discards any partly filled grouping, table or remark, so a failed run carries
        // nothing but its error.
        result = ExperimentResult();
        result.error = e.what();
    }
    return result;
}

// A parameter counts as soon as any one measurement has a non-NaN value at its index; an empty set
// gives an empty list, and the result is in ascending index order.
std::vector<size_t> parametersWithValues(const TMeasurementSet& set) {
    std::vector<bool> seen(set.parameters().size(), false);
    for (const TMeasurement& m : set.measurements())
        for (size_t p = 0; p < m.values.size(); ++p)
            if (!std::isnan(m.values[p])) seen[p] = true;
    std::vector<size_t> parameters;
    for (size_t p = 0; p < seen.size(); ++p)
        if (seen[p]) parameters.push_back(p);
    return parameters;
}
