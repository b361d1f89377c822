/*
 * Builds the statistics table in two steps. groupSamples splits each chosen parameter's values
 * into one sample per group, plus one for the ungrouped measurements. compareInPlace turns each
 * parameter's samples into rows: summaries, an ANOVA over the grouped samples and, when there is a
 * control, Welch tests against it with Holm's adjustment across them. groupStatistics resolves the
 * control's name to a group index, which also works as a sample index because the samples follow
 * the grouping's group order; compareGroups works on a copy of samples the caller made.
 */
#include "analysis/group_statistics.h"

namespace verdimet {

namespace {

// As compareGroups; reorders the samples' values.
TParameterStatistics compareInPlace(const std::string& parameter, std::span<TGroupSample> samples,
                                    std::optional<size_t> control) {
    TParameterStatistics result;
    result.parameter = parameter;
    std::vector<TSummary> grouped;
    for (TGroupSample& sample : samples) {
        TGroupRow& row = result.rows.emplace_back();
        row.group = sample.group;
        row.ungrouped = sample.ungrouped;
        row.summary = summarizeInPlace(sample.values);
        // The ungrouped sample gets a summary row but is left out of the ANOVA.
        if (!sample.ungrouped) grouped.push_back(row.summary);
    }
    result.anova = oneWayAnova(grouped);
    if (!control) return result;

    const TSummary& reference = result.rows.at(*control).summary;
    std::vector<size_t> compared;
    std::vector<double> p;
    for (size_t i = 0; i < result.rows.size(); ++i) {
        TGroupRow& row = result.rows[i];
        // Holm's adjustment covers only the groups compared. With groups A, B and C and A as
        // control, p holds the p-values of B and C, and adjusted[k] goes back to the row that
        // compared[k] names.
        if (i == *control || row.ungrouped) continue;
        row.compared = true;
        row.test = welchTest(row.summary, reference);
        compared.push_back(i);
        p.push_back(row.test.p);
    }
    const std::vector<double> adjusted = holmAdjust(p);
    for (size_t k = 0; k < compared.size(); ++k)
        result.rows[compared[k]].pHolm = adjusted[k];
    return result;
}

}  // namespace

TParameterStatistics compareGroups(const std::string& parameter,
                                   std::span<const TGroupSample> samples,
                                   std::optional<size_t> control) {
    std::vector<TGroupSample> copy(samples.begin(), samples.end());
    return compareInPlace(parameter, copy, control);
}

std::vector<std::vector<TGroupSample>> groupSamples(const TMeasurementSet& set,
                                                    const TGrouping& grouping,
                                                    std::span<const size_t> parameters) {
    const auto& measurements = set.measurements();
    // The sample of each measurement: its group's, or the last one for the ungrouped.
    const size_t groups = grouping.groups.size();
    std::vector<size_t> sampleOf(measurements.size());
    std::vector<size_t> sizes(groups + 1, 0);
    for (size_t i = 0; i < measurements.size(); ++i) {
        const int group = grouping.groupOf[i];
        sampleOf[i] = group == TGrouping::kNoGroup ? groups : size_t(group);
        ++sizes[sampleOf[i]];
    }
    // The ungrouped sample exists only when some measurement has no group, so when all are grouped
    // there is exactly one sample per group.
    const size_t sampleCount = sizes.back() > 0 ? groups + 1 : groups;

    // Every parameter's samples, filled in one pass over the measurements: each measurement's
    // values are read once, in order, and written through a cursor per parameter and sample.
    std::vector<std::vector<TGroupSample>> samples(parameters.size());
    std::vector<double*> cursors;  // by parameter, then sample
    for (auto& perParameter : samples) {
        perParameter.resize(sampleCount);
        for (size_t g = 0; g < sampleCount; ++g) {
            perParameter[g].ungrouped = g == groups;
            perParameter[g].group = g == groups ? kNoGroupName : grouping.groups[g];
            perParameter[g].values.resize(sizes[g]);
            // Cursors lie by parameter, then sample: the cursor for parameter k and sample g is at
            // k * sampleCount + g. Each starts at the front of a values buffer already sized to
            // its sample's count, so the writes below never reallocate.
            cursors.push_back(perParameter[g].values.data());
        }
    }
    for (size_t i = 0; i < measurements.size(); ++i) {
        // With two groups plus ungrouped measurements, sampleCount is 3. A measurement of group 1
        // starts at cursor 1 and steps to cursors 4, 7 and so on for the next parameters; each
        // write advances that cursor by one value.
        double** cursor = cursors.data() + sampleOf[i];
        for (size_t k = 0; k < parameters.size(); ++k, cursor += sampleCount)
            *(*cursor)++ = TMeasurementSet::value(measurements[i], parameters[k]);
    }
    return samples;
}

std::vector<TParameterStatistics> groupStatistics(const TMeasurementSet& set,
                                                  const TGrouping& grouping,
                                                  std::span<const size_t> parameters,
                                                  const std::optional<std::string>& control) {
    const std::optional<size_t> controlIndex = controlGroup(grouping, control);
    std::vector<std::vector<TGroupSample>> samples = groupSamples(set, grouping, parameters);
    std::vector<TParameterStatistics> table;
    table.reserve(parameters.size());
    for (size_t k = 0; k < parameters.size(); ++k)
        table.push_back(
            compareInPlace(set.parameters().at(parameters[k]).name, samples[k], controlIndex));
    return table;
}

}  // namespace verdimet
