#include "analysis/statistics.h"

#include <algorithm>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <numeric>

namespace verdimet {

namespace {

// The two-sided tail of Student's t.
double twoSidedP(double t, double df) {
    return 2 * boost::math::cdf(boost::math::complement(boost::math::students_t(df), std::abs(t)));
}

// Puts the order statistics that the quartiles and the median need in their sorted places,
// selecting from left to right so that each selection only looks at what is right of the last.
void placeQuartileStatistics(std::span<double> x) {
    const size_t n = x.size();
    std::vector<size_t> wanted;
    for (double p : {0.25, 0.5, 0.75}) {
        const size_t low = size_t(std::floor(double(n - 1) * p));
        wanted.push_back(low);
        if (low + 1 < n) wanted.push_back(low + 1);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    size_t placed = 0;  // x[0, placed) hold the smallest values in order at the wanted places
    for (size_t k : wanted) {
        if (k == placed) {
            std::iter_swap(x.begin() + k, std::min_element(x.begin() + k, x.end()));
        } else {
            std::nth_element(x.begin() + placed, x.begin() + k, x.end());
        }
        placed = k + 1;
    }
}

}  // namespace

double quantileOfSorted(std::span<const double> sorted, double p) {
    if (sorted.empty()) return kUndefined;
    const double h = double(sorted.size() - 1) * p;
    const size_t low = size_t(std::floor(h));
    if (low + 1 >= sorted.size()) return sorted[low];
    return sorted[low] + (h - double(low)) * (sorted[low + 1] - sorted[low]);
}

TSummary summarizeInPlace(std::span<double> values) {
    const auto finiteEnd =
        std::partition(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    TSummary s;
    s.n = size_t(finiteEnd - values.begin());
    s.missing = values.size() - s.n;
    if (s.n == 0) return s;
    const std::span<double> x = values.first(s.n);

    s.mean = std::accumulate(x.begin(), x.end(), 0.0) / double(s.n);
    if (s.n > 1) {
        // Two passes with the correction of the first's rounding (Chan, Golub and LeVeque).
        double sum = 0, squares = 0;
        for (double v : x) {
            sum += v - s.mean;
            squares += (v - s.mean) * (v - s.mean);
        }
        const double variance = (squares - sum * sum / double(s.n)) / double(s.n - 1);
        s.sd = std::sqrt(std::max(variance, 0.0));
        s.se = s.sd / std::sqrt(double(s.n));
        const double t = boost::math::quantile(boost::math::students_t(double(s.n - 1)), 0.975);
        s.ciLow = s.mean - t * s.se;
        s.ciHigh = s.mean + t * s.se;
    }

    placeQuartileStatistics(x);
    // The wanted order statistics are in place; the quantile only reads those.
    s.q1 = quantileOfSorted(x, 0.25);
    s.median = quantileOfSorted(x, 0.5);
    s.q3 = quantileOfSorted(x, 0.75);
    return s;
}

TSummary summarize(std::span<const double> values) {
    std::vector<double> copy(values.begin(), values.end());
    return summarizeInPlace(copy);
}

TWelch welchTest(const TSummary& sample, const TSummary& control) {
    TWelch w;
    if (sample.n < 2 || control.n < 2) return w;
    const double a = sample.sd * sample.sd / double(sample.n);
    const double b = control.sd * control.sd / double(control.n);
    const double se = std::sqrt(a + b);
    if (!(se > 0)) return w;
    w.t = (sample.mean - control.mean) / se;
    w.df = (a + b) * (a + b) / (a * a / double(sample.n - 1) + b * b / double(control.n - 1));
    w.p = twoSidedP(w.t, w.df);
    return w;
}

std::vector<double> holmAdjust(std::span<const double> p) {
    std::vector<size_t> order;
    for (size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i])) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size(), kUndefined);
    const size_t m = order.size();
    double running = 0;  // the step-down keeps the adjusted values in the order of the raw ones
    for (size_t rank = 0; rank < m; ++rank) {
        running = std::max(running, std::min(1.0, double(m - rank) * p[order[rank]]));
        adjusted[order[rank]] = running;
    }
    return adjusted;
}

TAnova oneWayAnova(std::span<const TSummary> groups) {
    TAnova a;
    size_t k = 0, total = 0;
    double weighted = 0;
    for (const TSummary& g : groups)
        if (g.n > 0) {
            ++k;
            total += g.n;
            weighted += double(g.n) * g.mean;
        }
    if (k < 2 || total <= k) return a;
    const double grand = weighted / double(total);
    double between = 0, within = 0;
    for (const TSummary& g : groups) {
        if (g.n == 0) continue;
        between += double(g.n) * (g.mean - grand) * (g.mean - grand);
        if (g.n > 1) within += double(g.n - 1) * g.sd * g.sd;
    }
    a.dfBetween = double(k - 1);
    a.dfWithin = double(total - k);
    if (!(within > 0)) return a;
    a.f = (between / a.dfBetween) / (within / a.dfWithin);
    a.p = boost::math::cdf(
        boost::math::complement(boost::math::fisher_f(a.dfBetween, a.dfWithin), a.f));
    return a;
}

}  // namespace verdimet
