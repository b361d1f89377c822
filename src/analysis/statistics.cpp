/*
 * Turns plain sample values into the figures the header declares. summarizeInPlace moves the
 * finite values to the front, takes the mean, SD, SE and 95 % CI from them, then asks quantiles,
 * which in turn asks orderStatistics for the two order statistics around each type-7 position.
 * summarize runs it on a copy, so the caller's values keep their order. welchTest and oneWayAnova
 * read only a TSummary's n, mean and sd, so they rely on summaries made here, while holmAdjust
 * works on p-values alone. A figure that cannot be computed stays kUndefined (NaN).
 */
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
    // The complement gives the upper tail beyond |t| directly instead of 1 - cdf; doubling it
    // gives both tails, so t and -t get the same p.
    return 2 * boost::math::cdf(boost::math::complement(boost::math::students_t(df), std::abs(t)));
}

// The order statistics (0-based ranks, ascending) of the values, which it may reorder. Large
// samples are counted into buckets of equal width between their least and greatest value first,
// so that only the few buckets holding a wanted rank are searched: a selection over the whole
// sample for each quartile costs several times as much.
std::vector<double> orderStatistics(std::span<double> x, const std::vector<size_t>& ranks) {
    // Up to 512 values a full sort is cheaper than bucketing. Every rank must be below x.size().
    constexpr size_t kSmall = 512;
    constexpr size_t kBuckets = 4096;
    std::vector<double> found;
    if (x.size() <= kSmall) {
        std::sort(x.begin(), x.end());
        for (size_t r : ranks)
            found.push_back(x[r]);
        return found;
    }
    const auto [low, high] = std::minmax_element(x.begin(), x.end());
    const double least = *low, greatest = *high;
    // Maps [least, greatest] onto [0, 4096]. When all values are equal the width is 0 and scale is
    // infinite, which the next line catches.
    const double scale = double(kBuckets) / (greatest - least);
    if (!std::isfinite(scale)) return std::vector<double>(ranks.size(), least);  // all equal
    // Monotonic in the value, so buckets hold consecutive ranks.
    auto bucketOf = [&](double v) { return std::min(kBuckets - 1, size_t((v - least) * scale)); };
    // Each count goes one place up, so the prefix sum makes before[b] the number of values in
    // lower buckets; counts 3, 0, 5 become 0, 3, 3, 8.
    std::vector<size_t> before(kBuckets + 1, 0);  // values in the buckets below
    for (double v : x)
        ++before[bucketOf(v) + 1];
    std::partial_sum(before.begin(), before.end(), before.begin());

    std::vector<int> slotOf(kBuckets, -1);
    std::vector<size_t> bucketOfRank;
    std::vector<std::vector<double>> slots;
    for (size_t r : ranks) {
        // upper_bound finds the first prefix above r, so the bucket before it spans [before[b],
        // before[b+1]) and holds rank r. Empty buckets have equal bounds and are never chosen.
        const size_t b =
            size_t(std::upper_bound(before.begin(), before.end(), r) - before.begin()) - 1;
        bucketOfRank.push_back(b);
        // A quantile's two ranks often share a bucket, so each bucket gets one slot and its values
        // are copied once.
        if (slotOf[b] < 0) {
            slotOf[b] = int(slots.size());
            slots.emplace_back().reserve(before[b + 1] - before[b]);
        }
    }
    // The second pass keeps only the values of the wanted buckets.
    for (double v : x)
        if (const int slot = slotOf[bucketOf(v)]; slot >= 0) slots[size_t(slot)].push_back(v);
    for (size_t k = 0; k < ranks.size(); ++k) {
        const size_t b = bucketOfRank[k];
        std::vector<double>& slot = slots[size_t(slotOf[b])];
        // Within its bucket, the rank's position is the rank less the values in lower buckets. A
        // later nth_element on a shared slot reorders it, but each call still returns the right
        // element for its own position.
        const auto nth = slot.begin() + std::ptrdiff_t(ranks[k] - before[b]);
        std::nth_element(slot.begin(), nth, slot.end());
        found.push_back(*nth);
    }
    return found;
}

// R's type 7: (n - 1) p, interpolated between the order statistics around it.
std::vector<double> quantiles(std::span<double> x, std::initializer_list<double> ps) {
    std::vector<size_t> ranks;
    for (double p : ps) {
        // The ranks are floor((n - 1) p) and the next one, clamped to the last; n = 10, p = 0.25
        // gives h = 2.25 and ranks 2 and 3. x must not be empty, which summarizeInPlace ensures.
        const size_t lower = size_t(std::floor(double(x.size() - 1) * p));
        ranks.push_back(lower);
        ranks.push_back(std::min(lower + 1, x.size() - 1));
    }
    const std::vector<double> statistics = orderStatistics(x, ranks);
    std::vector<double> q;
    size_t k = 0;
    for (double p : ps) {
        const double h = double(x.size() - 1) * p;
        const double a = statistics[k], b = statistics[k + 1];
        // With values 4 and 6 at ranks 2 and 3, h = 2.25 gives 4 + 0.25 * 2 = 4.5. At p = 1 both
        // ranks are the last and the fraction is 0.
        q.push_back(a + (h - std::floor(h)) * (b - a));
        k += 2;
    }
    return q;
}

}  // namespace

double quantileOfSorted(std::span<const double> sorted, double p) {
    if (sorted.empty()) return kUndefined;
    const double h = double(sorted.size() - 1) * p;
    const size_t low = size_t(std::floor(h));
    // At p = 1, or with a single value, low is the last index and has no upper neighbour.
    if (low + 1 >= sorted.size()) return sorted[low];
    return sorted[low] + (h - double(low)) * (sorted[low + 1] - sorted[low]);
}

TSummary summarizeInPlace(std::span<double> values) {
    // partition does not keep the order of the finite values, so the caller's buffer comes back
    // reordered.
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
        // In exact arithmetic the deviations sum to 0, so subtracting sum²/n removes the rounding
        // error of the mean; max with 0 drops a tiny negative left by rounding.
        const double variance = (squares - sum * sum / double(s.n)) / double(s.n - 1);
        s.sd = std::sqrt(std::max(variance, 0.0));
        s.se = s.sd / std::sqrt(double(s.n));
        // The 0.975 quantile bounds a two-sided 95 % interval; n = 5 gives df 4 and t ≈ 2.776.
        const double t = boost::math::quantile(boost::math::students_t(double(s.n - 1)), 0.975);
        s.ciLow = s.mean - t * s.se;
        s.ciHigh = s.mean + t * s.se;
    }

    // With n = 1 both ranks are 0, so all three quantiles are the single value.
    const std::vector<double> q = quantiles(x, {0.25, 0.5, 0.75});
    s.q1 = q[0];
    s.median = q[1];
    s.q3 = q[2];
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
    // Welch–Satterthwaite; with equal a and b and equal n it gives 2(n - 1).
    w.df = (a + b) * (a + b) / (a * a / double(sample.n - 1) + b * b / double(control.n - 1));
    w.p = twoSidedP(w.t, w.df);
    return w;
}

std::vector<double> holmAdjust(std::span<const double> p) {
    std::vector<size_t> order;
    for (size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i])) order.push_back(i);
    // A stable sort keeps tied p-values in input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size(), kUndefined);
    const size_t m = order.size();
    double running = 0;  // the step-down keeps the adjusted values in the order of the raw ones
    for (size_t rank = 0; rank < m; ++rank) {
        // The smallest p is multiplied by m, the largest by 1, each capped at 1; the running
        // maximum keeps them monotonic. p = 0.01, 0.04, 0.03 gives 0.03, 0.06, 0.06.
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
    // total <= k means every group has a single value, which leaves no degree of freedom within
    // groups.
    if (k < 2 || total <= k) return a;
    const double grand = weighted / double(total);
    double between = 0, within = 0;
    for (const TSummary& g : groups) {
        if (g.n == 0) continue;
        between += double(g.n) * (g.mean - grand) * (g.mean - grand);
        // (n - 1) sd² is the group's own sum of squares, so within is the pooled residual.
        if (g.n > 1) within += double(g.n - 1) * g.sd * g.sd;
    }
    a.dfBetween = double(k - 1);
    a.dfWithin = double(total - k);
    // Both degrees of freedom are kept even when F is left undefined.
    if (!(within > 0)) return a;
    a.f = (between / a.dfBetween) / (within / a.dfWithin);
    a.p = boost::math::cdf(
        boost::math::complement(boost::math::fisher_f(a.dfBetween, a.dfWithin), a.f));
    return a;
}

}  // namespace verdimet
