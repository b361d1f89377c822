// Loading the configuration: the protocol catalogue, every formula document and every reference
// program, as the document manager does at start-up.
#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "data/formula_list.h"

namespace verdimet::bench {
namespace {

void BM_LoadConfiguration(benchmark::State& state) {
    openLog(TLogTarget::none);
    for (auto _ : state)
        benchmark::DoNotOptimize(loadFormulaLibrary());
}
BENCHMARK(BM_LoadConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace verdimet::bench
