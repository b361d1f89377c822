#include "analysis/group_statistics.h"

namespace verdimet {

TParameterStatistics compareGroups(const std::string& parameter,
                                   std::span<const TGroupSample> samples,
                                   std::optional<size_t> control) {
    TParameterStatistics result;
    result.parameter = parameter;
    std::vector<double> buffer;
    std::vector<TSummary> grouped;
    for (const TGroupSample& sample : samples) {
        buffer.assign(sample.values.begin(), sample.values.end());
        TGroupRow& row = result.rows.emplace_back();
        row.group = sample.group;
        row.ungrouped = sample.ungrouped;
        row.summary = summarizeInPlace(buffer);
        if (!sample.ungrouped) grouped.push_back(row.summary);
    }
    result.anova = oneWayAnova(grouped);
    if (!control) return result;

    const TSummary& reference = result.rows.at(*control).summary;
    std::vector<size_t> compared;
    std::vector<double> p;
    for (size_t i = 0; i < result.rows.size(); ++i) {
        TGroupRow& row = result.rows[i];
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

std::vector<TParameterStatistics> groupStatistics(const TMeasurementSet& set,
                                                  const TGrouping& grouping,
                                                  std::span<const size_t> parameters,
                                                  const std::optional<std::string>& control) {
    const std::optional<size_t> controlIndex = controlGroup(grouping, control);
    const auto& measurements = set.measurements();
    // Which measurements each sample takes, found once for all the parameters.
    std::vector<std::vector<size_t>> members(grouping.groups.size() + 1);
    for (size_t i = 0; i < measurements.size(); ++i) {
        const int group = grouping.groupOf[i];
        members[group == TGrouping::kNoGroup ? grouping.groups.size() : size_t(group)].push_back(i);
    }
    if (members.back().empty()) members.pop_back();

    std::vector<TGroupSample> samples(members.size());
    for (size_t g = 0; g < samples.size(); ++g) {
        samples[g].ungrouped = g == grouping.groups.size();
        samples[g].group = samples[g].ungrouped ? kNoGroupName : grouping.groups[g];
    }
    std::vector<TParameterStatistics> table;
    table.reserve(parameters.size());
    for (size_t parameter : parameters) {
        for (size_t g = 0; g < samples.size(); ++g) {
            std::vector<double>& values = samples[g].values;
            values.clear();
            for (size_t i : members[g])
                values.push_back(TMeasurementSet::value(measurements[i], parameter));
        }
        table.push_back(compareGroups(set.parameters().at(parameter).name, samples, controlIndex));
    }
    return table;
}

}  // namespace verdimet
