// The transient workbench: a fast fluorescence rise normalised as a JIP-test user reads it,
// group mean curves with their SD, and difference curves against the control's mean.
//
//   raw    F
//   ffm    F/Fm
//   v      V    = (F - Fo)/(Fm - Fo)
//   wok    W_OK = (F - Fo)/(FK - Fo)   its difference to the control: the L-band
//   woj    W_OJ = (F - Fo)/(FJ - Fo)   its difference to the control: the K-band
//
// Fo, FK, FJ and Fm are the measurement's own results (TMeasurement::levels), so the curves
// agree with the grid: V at the J sample is the VJ the formulas give.
//
//     const TCurveSet curves = groupCurves(set, grouping, TNormalisation::v, "control");
//     for (const TGroupCurves& group : curves.groups) ... group.mean, group.difference
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/grouping.h"
#include "analysis/measurements.h"

namespace verdimet {

enum class TNormalisation { raw, fOverFm, v, wOK, wOJ };

// "raw", "ffm", "v", "wok", "woj".
const char* normalisationName(TNormalisation normalisation);
std::optional<TNormalisation> normalisationNamed(const std::string& name);

struct TCurve {
    std::vector<double> timeUs, value;
};

struct TNormalisedCurve {
    TCurve curve;         // empty on failure
    std::string failure;  // why it cannot be normalised: a level missing, a zero span, ...
};

// The transient normalised with the levels. Fails for a level that is missing or not finite, a
// denominator of 0, no samples, or sample times that do not rise.
TNormalisedCurve normalise(std::span<const double> timeUs, std::span<const double> signal,
                           const TRiseLevels& levels, TNormalisation normalisation);

// The curve's value at a time within its span, linear in the logarithm of time between the
// samples around it (the rise is sampled and read on a logarithmic time axis).
double valueAtLogTime(const TCurve& curve, double timeUs);

struct TMeanCurve {
    std::vector<double> timeUs, mean, sd;  // SD with n - 1, NaN for a single curve
    size_t curves = 0;
    // The curves had different sample times: each was interpolated on log time onto the
    // sample times of the one with the most samples, where all of them overlap.
    bool interpolated = false;
};

TMeanCurve meanCurve(std::span<const TCurve> curves);

struct TDifferenceCurve {
    std::vector<double> timeUs, value;  // the group's mean less the control's
    bool interpolated = false;          // the control's mean was interpolated on log time
};

// At the group's times: the control's mean at its own samples when they are the same times,
// else interpolated on log time within its span.
TDifferenceCurve differenceCurve(const TMeanCurve& group, const TMeanCurve& control);

struct TMemberCurve {
    size_t measurement = 0;  // into the set's measurements
    TCurve curve;
};

struct TGroupCurves {
    std::string group;
    bool ungrouped = false;
    std::vector<TMemberCurve> members;
    TMeanCurve mean;
    std::optional<TDifferenceCurve> difference;  // for groups other than the control
};

struct TSkippedCurve {
    size_t measurement = 0;
    std::string why;
};

struct TCurveSet {
    TNormalisation normalisation = TNormalisation::raw;
    std::vector<TGroupCurves> groups;    // the grouping's order, then the ungrouped
    std::vector<TSkippedCurve> skipped;  // transients that could not be normalised
};

// Every measurement with a transient, normalised and gathered by group. Raises "no group
// 'NAME' to compare with; ..." for a control that is not a group or has no curve.
TCurveSet groupCurves(const TMeasurementSet& set, const TGrouping& grouping,
                      TNormalisation normalisation, const std::optional<std::string>& control);

}  // namespace verdimet
