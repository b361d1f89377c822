// Descriptive statistics of one sample and the tests between samples that an experiment asks
// for: Welch's t-test against a control, Holm's adjustment of several p-values, one-way ANOVA.
// Figures that a sample cannot give (the SD of one value, a t without any spread) are NaN.
//
//     const TSummary control = summarize(controlValues), treated = summarize(treatedValues);
//     const TWelch test = welchTest(treated, control);   // t > 0: treated above control
//     const std::vector<double> adjusted = holmAdjust(pValues);
//     const TAnova anova = oneWayAnova(summariesOfEveryGroup);
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace verdimet {

inline constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

struct TSummary {
    size_t n = 0;        // the finite values
    size_t missing = 0;  // the values left out: NaN (absent) or infinite
    double mean = kUndefined, sd = kUndefined, se = kUndefined;    // SD with n - 1; SE = SD/sqrt(n)
    double median = kUndefined, q1 = kUndefined, q3 = kUndefined;  // by R's type 7
    double ciLow = kUndefined, ciHigh = kUndefined;  // 95 % CI of the mean (Student's t)
};

// The summary of a sample; non-finite values are counted as missing and left out. With n = 0
// every figure is NaN; with n = 1 the mean and quantiles are the value, SD, SE and CI NaN.
TSummary summarize(std::span<const double> values);
// The same on a buffer the call may reorder: the finite values come first (as many as n).
TSummary summarizeInPlace(std::span<double> values);

// The quantile p (0 to 1) of sorted values by R's type 7: (n - 1) p, interpolated linearly.
double quantileOfSorted(std::span<const double> sorted, double p);

struct TWelch {
    double t = kUndefined;
    double df = kUndefined;  // by Welch and Satterthwaite
    double p = kUndefined;   // two-sided
};

// Welch's t-test of a sample against the control, t of (mean - control mean). Undefined (NaN)
// when either sample has fewer than two values or neither has any spread (the difference over
// a standard error of 0).
TWelch welchTest(const TSummary& sample, const TSummary& control);

// Holm's step-down adjustment, as R's p.adjust(p, "holm"): NaN p-values stay NaN and do not
// count among the tests.
std::vector<double> holmAdjust(std::span<const double> p);

struct TAnova {
    double f = kUndefined, dfBetween = kUndefined, dfWithin = kUndefined, p = kUndefined;
};

// One-way analysis of variance over the groups' summaries; groups without values are left
// out. Undefined (NaN) with fewer than two groups, no degree of freedom within them, or no
// spread within them (F over a residual of 0).
TAnova oneWayAnova(std::span<const TSummary> groups);

}  // namespace verdimet
