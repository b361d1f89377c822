// curves: the normalised transients, the group means with their SD and the difference curves
// against the control, in long form.
#include <algorithm>
#include <cstdio>

#include "analysis/transients.h"
#include "cli/commands.h"
#include "cli/experiment_input.h"
#include "foundation/csv.h"
#include "foundation/log.h"
#include "foundation/safe_file.h"

namespace verdimet::cli {

namespace {

// Rows of one curve: curve, group, index (empty for a group's curves), norm, time_us, value.
void writeCurve(ko::TCsvWriter& csv, const char* curve, const std::string& group, const int* index,
                const char* norm, const std::vector<double>& timeUs,
                const std::vector<double>& value, size_t& rows) {
    // value is read at each index of timeUs, so it must hold at least as many entries.
    for (size_t i = 0; i < timeUs.size(); ++i) {
        csv.field(curve);
        csv.field(group);
        // A group's curves pass a null index and get an empty field in that column.
        index ? csv.field(*index) : csv.field("");
        csv.field(norm);
        csv.figure(timeUs[i]);
        csv.figure(value[i]);
        csv.endRow();
    }
    // rows counts data rows only; the header is never added.
    rows += timeUs.size();
}

// Writes the header, then for each group every member's curve, the mean, the SD and, when present,
// the difference. A group of 2 members on 100 times with no difference gives 400 rows.
size_t writeCurves(ko::TStream& stream, const TMeasurementSet& set, const TCurveSet& curves) {
    const char* norm = normalisationName(curves.normalisation);
    ko::TCsvWriter csv(stream);
    for (const char* column : {"curve", "group", "index", "norm", "time_us", "value"})
        csv.field(column);
    csv.endRow();
    size_t rows = 0;
    for (const TGroupCurves& group : curves.groups) {
        // The index column takes the measurement's own index, found through member.measurement in
        // the set.
        for (const TMemberCurve& member : group.members)
            writeCurve(csv, "measurement", group.group,
                       &set.measurements()[member.measurement].index, norm, member.curve.timeUs,
                       member.curve.value, rows);
        writeCurve(csv, "mean", group.group, nullptr, norm, group.mean.timeUs, group.mean.mean,
                   rows);
        // The SD shares the mean's time axis.
        writeCurve(csv, "sd", group.group, nullptr, norm, group.mean.timeUs, group.mean.sd, rows);
        if (group.difference)
            writeCurve(csv, "difference", group.group, nullptr, norm, group.difference->timeUs,
                       group.difference->value, rows);
    }
    return rows;
}

}  // namespace

int runCurves(const CurvesOptions& options) {
    const auto normalisation = normalisationNamed(options.norm);
    // An unknown name stops the command before any file is read.
    if (!normalisation) ko::raiseError("curves -> no normalisation '%s'", options.norm.c_str());
    const TMeasurementSet set = loadMeasurements(options.input);
    const TGrouping grouping = groupMeasurements(set, options.input);
    // The difference curves are taken against the control that controlOf finds in the options.
    const TCurveSet curves = groupCurves(set, grouping, *normalisation, controlOf(options.input));

    size_t measurements = 0;
    for (const TGroupCurves& group : curves.groups)
        measurements += group.members.size();
    // Fails when no group kept a member; the message adds "that could be normalised" when some
    // transients were skipped.
    if (measurements == 0)
        ko::raiseError("curves -> no measured transient to write%s",
                       curves.skipped.empty() ? "" : " that could be normalised");
    size_t rows = 0;
    // The writer passes its row count out through the captured rows, which is printed after
    // replaceFile returns.
    ko::replaceFile(options.output,
                    [&](ko::TStream& stream) { rows = writeCurves(stream, set, curves); });
    std::printf("Curves written: %zu measurements in %zu groups, %zu rows\n", measurements,
                curves.groups.size(), rows);
    // At most ten skipped transients are named, one per line; with 13 skipped, ten lines follow
    // plus "3 more transients left out".
    constexpr size_t kSkippedNamed = 10;  // the rest are counted
    for (size_t i = 0; i < std::min(curves.skipped.size(), kSkippedNamed); ++i) {
        const TMeasurement& m = set.measurements()[curves.skipped[i].measurement];
        std::fprintf(stderr, "verdimet-cli: %s value %d left out: %s\n", m.source.c_str(), m.index,
                     curves.skipped[i].why.c_str());
    }
    if (curves.skipped.size() > kSkippedNamed)
        std::fprintf(stderr, "verdimet-cli: %zu more transients left out\n",
                     curves.skipped.size() - kSkippedNamed);
    for (const TGroupCurves& group : curves.groups) {
        // Interpolation is reported per group on stderr, so stdout keeps only the summary line.
        if (group.mean.interpolated)
            std::fprintf(stderr,
                         "verdimet-cli: group %s: the sample times differ; its curves were "
                         "interpolated on log time for the mean\n",
                         group.group.c_str());
        if (group.difference && group.difference->interpolated)
            std::fprintf(stderr,
                         "verdimet-cli: group %s: the control's mean was interpolated on log time "
                         "for the difference\n",
                         group.group.c_str());
    }
    noteUngrouped(set, grouping);
    return 0;
}

}  // namespace verdimet::cli
