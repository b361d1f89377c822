// The experiments' statistics on a large selection: 100,000 measurements of 40 parameters in
// 8 groups (a few values missing), summaries, Welch's t against the control with Holm's
// adjustment and the ANOVA of every parameter, as the window and `verdimet-cli stats` compute
// them. The goal: no more than 100 ms, so that the window stays smooth without a worker.
// Also the group means of 1,000 OJIP rises of 470 samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numeric>
#include <random>

#include "analysis/group_statistics.h"
#include "analysis/transients.h"

namespace verdimet::bench {
namespace {

constexpr int kMeasurements = 100000;
constexpr int kParameters = 40;
constexpr int kGroups = 8;

struct TLargeSelection {
    TMeasurementSet set;
    TGrouping grouping;
    std::vector<size_t> parameters;
};

const TLargeSelection& largeSelection() {
    static const TLargeSelection selection = [] {
        TLargeSelection s;
        std::mt19937_64 random(1);
        std::normal_distribution<double> normal(0.8, 0.05);
        std::vector<std::string> names;
        for (int p = 0; p < kParameters; ++p)
            names.push_back("P" + std::to_string(p));
        for (int i = 0; i < kMeasurements; ++i) {
            TMeasurement& m = s.set.add();
            m.index = i + 1;
            m.description = "group" + std::to_string(i % kGroups) + " leaf";
            for (int p = 0; p < kParameters; ++p)
                s.set.setValue(
                    m, names[size_t(p)],
                    random() % 100 == 0 ? kNoValue : normal(random) + 0.01 * (i % kGroups));
        }
        TGroupingRules rules;
        rules.description = TDescriptionRule::prefix();
        s.grouping = assignGroups(s.set.measurements(), rules);
        s.parameters.resize(kParameters);
        std::iota(s.parameters.begin(), s.parameters.end(), size_t(0));
        return s;
    }();
    return selection;
}

void BM_GroupStatistics(benchmark::State& state) {
    const TLargeSelection& s = largeSelection();
    for (auto _ : state)
        benchmark::DoNotOptimize(groupStatistics(s.set, s.grouping, s.parameters, "group0"));
    state.counters["values"] = benchmark::Counter(double(kMeasurements) * kParameters,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GroupStatistics)->Unit(benchmark::kMillisecond);

void BM_GroupAssignment(benchmark::State& state) {
    const TLargeSelection& s = largeSelection();
    TGroupingRules rules;
    rules.description = TDescriptionRule::pattern("^(group\\d+)");
    for (auto _ : state)
        benchmark::DoNotOptimize(assignGroups(s.set.measurements(), rules));
}
BENCHMARK(BM_GroupAssignment)->Unit(benchmark::kMillisecond);

void BM_MeanCurveOfRises(benchmark::State& state) {
    std::vector<TCurve> curves(1000);
    std::mt19937_64 random(2);
    for (TCurve& c : curves)
        for (int i = 0; i < 470; ++i) {
            c.timeUs.push_back(11 + 10.0 * i);
            c.value.push_back(double(random() % 1000) / 1000);
        }
    for (auto _ : state)
        benchmark::DoNotOptimize(meanCurve(curves));
}
BENCHMARK(BM_MeanCurveOfRises)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verdimet::bench
