/*
 * normalise rescales one transient with its own Fo, FK, FJ and Fm levels. valueAtLogTime reads a
 * curve between samples on log time. meanCurve averages curves point by point, first resampling
 * them onto a shared grid when their times differ, and differenceCurve subtracts the control's
 * mean from a group's. groupCurves runs them in turn: it normalises each transient, sorts the
 * curves into the grouping's groups plus a trailing ungrouped one, takes each group's mean, then
 * the differences against the control. kNames links the enum to its short names in both
 * directions.
 */
#include "analysis/transients.h"

#include <algorithm>
#include <cmath>

#include "foundation/log.h"

namespace verdimet {

namespace {

struct TNamed {
    TNormalisation normalisation;
    const char* name;
};
// A value not in the table gives "" from normalisationName and nullopt from normalisationNamed.
constexpr TNamed kNames[] = {{TNormalisation::raw, "raw"},
                             {TNormalisation::fOverFm, "ffm"},
                             {TNormalisation::v, "v"},
                             {TNormalisation::wOK, "wok"},
                             {TNormalisation::wOJ, "woj"}};

TNormalisedCurve failed(std::string why) {
    return {{}, std::move(why)};
}

bool sameTimes(std::span<const TCurve> curves) {
    for (const TCurve& c : curves)
        if (c.timeUs != curves.front().timeUs) return false;
    return true;
}

}  // namespace

const char* normalisationName(TNormalisation normalisation) {
    for (const TNamed& n : kNames)
        if (n.normalisation == normalisation) return n.name;
    return "";
}

std::optional<TNormalisation> normalisationNamed(const std::string& name) {
    for (const TNamed& n : kNames)
        if (name == n.name) return n.normalisation;
    return std::nullopt;
}

TNormalisedCurve normalise(std::span<const double> timeUs, std::span<const double> signal,
                           const TRiseLevels& levels, TNormalisation normalisation) {
    if (signal.empty() || timeUs.size() != signal.size()) return failed("no transient");
    // valueAtLogTime takes logarithms of the times and searches them with lower_bound, so they
    // must be positive and strictly rising.
    for (size_t i = 0; i < timeUs.size(); ++i)
        if (!(timeUs[i] > 0) || (i > 0 && !(timeUs[i] > timeUs[i - 1])))
            return failed("its sample times do not rise from above 0");
    // F -> (F - offset) / span
    double offset = 0, span = 1;
    if (normalisation != TNormalisation::raw) {
        const bool ratio = normalisation == TNormalisation::fOverFm;
        const bool v = normalisation == TNormalisation::v;
        const bool k = normalisation == TNormalisation::wOK;
        // Fm is the top for ffm and v, FK for wok and FJ for woj. With Fo = 400 and Fm = 2000, v
        // gives (F - 400)/1600, so F = 1200 becomes 0.5.
        const double top = ratio || v ? levels.fm : k ? levels.fk : levels.fj;
        const std::string topName = ratio || v ? kFmResult : k ? kFkResult : kFjResult;
        if (!ratio && !std::isfinite(levels.fo))
            return failed(std::string("its result ") + kFoResult + " is missing or not finite");
        if (!std::isfinite(top))
            return failed("its result " + topName + " is missing or not finite");
        offset = ratio ? 0 : levels.fo;
        span = top - offset;
        // Only a span of exactly 0 is refused; a negative span still scales.
        if (span == 0)
            return failed(ratio ? topName + " is 0" : topName + " - " + kFoResult + " is 0");
    }
    TNormalisedCurve out;
    out.curve.timeUs.assign(timeUs.begin(), timeUs.end());
    out.curve.value.reserve(signal.size());
    for (double f : signal)
        out.curve.value.push_back((f - offset) / span);
    return out;
}

double valueAtLogTime(const TCurve& curve, double timeUs) {
    const auto& t = curve.timeUs;
    // The negated comparisons also refuse a NaN time. A time outside the first and last sample
    // gives kNoValue.
    if (t.empty() || !(timeUs >= t.front()) || !(timeUs <= t.back())) return kNoValue;
    const size_t upper = size_t(std::lower_bound(t.begin(), t.end(), timeUs) - t.begin());
    // Past this check timeUs lies above t.front(), so upper > 0 and lower is a valid index.
    if (t[upper] == timeUs) return curve.value[upper];
    const size_t lower = upper - 1;
    // The weight is the fraction of the way in log time; samples at 10 and 1000 µs read at 100 µs
    // give w = 0.5.
    const double w = std::log(timeUs / t[lower]) / std::log(t[upper] / t[lower]);
    return curve.value[lower] + w * (curve.value[upper] - curve.value[lower]);
}

TMeanCurve meanCurve(std::span<const TCurve> curves) {
    TMeanCurve mean;
    mean.curves = curves.size();
    if (curves.empty()) return mean;
    std::vector<TCurve> resampled;
    std::span<const TCurve> on = curves;
    // The grid keeps the densest curve's samples within the span that every curve covers, so each
    // resampled time is in range; curves with no common span give an empty grid.
    if (!sameTimes(curves)) {
        mean.interpolated = true;
        const TCurve* densest = &curves.front();
        double from = 0, to = INFINITY;
        for (const TCurve& c : curves) {
            if (c.timeUs.size() > densest->timeUs.size()) densest = &c;
            from = std::max(from, c.timeUs.front());
            to = std::min(to, c.timeUs.back());
        }
        std::vector<double> grid;
        for (double t : densest->timeUs)
            if (t >= from && t <= to) grid.push_back(t);
        for (const TCurve& c : curves) {
            TCurve& r = resampled.emplace_back();
            r.timeUs = grid;
            for (double t : grid)
                r.value.push_back(valueAtLogTime(c, t));
        }
        on = resampled;
    }
    // on has at least one curve, since the empty case returned earlier.
    const size_t points = on.front().timeUs.size();
    const double n = double(on.size());
    mean.timeUs = on.front().timeUs;
    mean.mean.resize(points);
    mean.sd.resize(points, kNoValue);
    for (size_t i = 0; i < points; ++i) {
        double sum = 0;
        for (const TCurve& c : on)
            sum += c.value[i];
        const double m = sum / n;
        mean.mean[i] = m;
        // With a single curve, sd stays kNoValue.
        if (on.size() < 2) continue;
        double squares = 0;
        for (const TCurve& c : on)
            squares += (c.value[i] - m) * (c.value[i] - m);
        mean.sd[i] = std::sqrt(squares / (n - 1));
    }
    return mean;
}

TDifferenceCurve differenceCurve(const TMeanCurve& group, const TMeanCurve& control) {
    TDifferenceCurve difference;
    if (group.timeUs == control.timeUs) {
        difference.timeUs = group.timeUs;
        for (size_t i = 0; i < group.mean.size(); ++i)
            difference.value.push_back(group.mean[i] - control.mean[i]);
        return difference;
    }
    difference.interpolated = true;
    const TCurve reference{control.timeUs, control.mean};
    for (size_t i = 0; i < group.timeUs.size(); ++i) {
        const double c = valueAtLogTime(reference, group.timeUs[i]);
        // Points where the control's mean cannot be read are dropped, so the difference can be
        // shorter than the group's curve.
        if (std::isnan(c)) continue;  // outside the control's span
        difference.timeUs.push_back(group.timeUs[i]);
        difference.value.push_back(group.mean[i] - c);
    }
    return difference;
}

TCurveSet groupCurves(const TMeasurementSet& set, const TGrouping& grouping,
                      TNormalisation normalisation, const std::optional<std::string>& control) {
    const std::optional<size_t> controlIndex = controlGroup(grouping, control);
    TCurveSet result;
    result.normalisation = normalisation;
    // The extra slot at index grouping.groups.size() takes ungrouped curves. Because it is last,
    // removing it when empty leaves controlIndex valid.
    result.groups.resize(grouping.groups.size() + 1);
    for (size_t g = 0; g < grouping.groups.size(); ++g)
        result.groups[g].group = grouping.groups[g];
    result.groups.back().group = kNoGroupName;
    result.groups.back().ungrouped = true;

    const auto& measurements = set.measurements();
    for (size_t i = 0; i < measurements.size(); ++i) {
        const TMeasurement& m = measurements[i];
        // A measurement without a signal is neither grouped nor listed as skipped.
        if (m.signal.empty()) continue;  // not a transient: nothing to normalise
        TNormalisedCurve normalised = normalise(m.timeUs, m.signal, m.levels, normalisation);
        if (!normalised.failure.empty()) {
            result.skipped.push_back({i, std::move(normalised.failure)});
            continue;
        }
        const int g = grouping.groupOf[i];
        result.groups[g == TGrouping::kNoGroup ? grouping.groups.size() : size_t(g)]
            .members.push_back({i, std::move(normalised.curve)});
    }
    if (result.groups.back().members.empty()) result.groups.pop_back();

    for (TGroupCurves& group : result.groups) {
        std::vector<TCurve> curves;
        for (const TMemberCurve& member : group.members)
            curves.push_back(member.curve);
        group.mean = meanCurve(curves);
    }
    if (!controlIndex) return result;
    const TGroupCurves& reference = result.groups[*controlIndex];
    if (reference.members.empty())
        ko::raiseError("the control group '%s' has no transient to compare with", control->c_str());
    // Differences are made only for named groups other than the control that have members.
    for (size_t g = 0; g < result.groups.size(); ++g)
        if (g != *controlIndex && !result.groups[g].ungrouped && !result.groups[g].members.empty())
            result.groups[g].difference = differenceCurve(result.groups[g].mean, reference.mean);
    return result;
}

}  // namespace verdimet
