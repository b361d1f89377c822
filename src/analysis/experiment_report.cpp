/*
 * Assembles a TExperimentReport. reportBasis stores the sources, the formulas' fingerprint and the
 * set, then finds the time span. experimentReport then groups the measurements, picks parameters,
 * sets the control, computes statistics and builds curves last. Grouping comes first because
 * statistics and curves both take its result.
 */
#include "analysis/experiment_report.h"

#include <algorithm>

#include "data/formula_list.h"

namespace verdimet {

namespace {

void spanInTime(TExperimentReport& report) {
    const TMeasurement* first = nullptr;
    const TMeasurement* last = nullptr;
    for (const TMeasurement& m : report.set.measurements()) {
        // Unstamped measurements are skipped. Strict comparisons keep the first one seen when
        // seconds are equal.
        if (m.time.empty()) continue;
        if (!first || m.seconds < first->seconds) first = &m;
        if (!last || m.seconds > last->seconds) last = &m;
    }
    if (first) report.firstTime = first->time;
    if (last) report.lastTime = last->time;
}

// A control without a single transient still has its statistics: the curves are then drawn
// without difference curves, and the report says why.
void gatherCurves(TExperimentReport& report, TNormalisation normalisation) {
    try {
        report.curves = groupCurves(report.set, report.grouping, normalisation, report.control);
    } catch (const std::exception& e) {
        // Without a control the error is raised again. With one, curves are tried once more
        // without a control, and the error text goes into the note.
        if (!report.control) throw;
        report.curves = groupCurves(report.set, report.grouping, normalisation, std::nullopt);
        report.curvesNote = std::string(e.what()) + "; no difference curves";
    }
}

}  // namespace

TExperimentReport reportBasis(TMeasurementSet set, std::vector<std::string> sources) {
    TExperimentReport report;
    report.sources = std::move(sources);
    // The fingerprint is set only when a formula list instance exists; otherwise configuration
    // stays "".
    if (const TFormulaList* formulas = TFormulaList::instance())
        report.configuration = formulas->fingerprint();
    report.set = std::move(set);
    spanInTime(report);
    return report;
}

TExperimentReport experimentReport(TMeasurementSet set, const TExperimentInput& input,
                                   const std::string& params, TNormalisation normalisation) {
    TExperimentReport report = reportBasis(std::move(set), input.files);
    report.grouping = groupMeasurements(report.set, input);
    report.parameters = chosenParameters(report.set, params);
    report.control = controlOf(input);
    report.statistics =
        groupStatistics(report.set, report.grouping, report.parameters, report.control);
    gatherCurves(report, normalisation);
    return report;
}

}  // namespace verdimet
