// The memory-image parser alone: every entry decoded and checked, nothing listening.
#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "data/vmdata.h"

namespace verdimet::bench {
namespace {

void BM_ParseImage(benchmark::State& state) {
    openLog(TLogTarget::none);
    TVmData image(benchImage());
    TVmDataEvent sink;
    for (auto _ : state)
        image.parse(sink);
    state.SetBytesProcessed(int64_t(state.iterations()) * image.length());
    state.counters["image_bytes"] = image.length();
}
BENCHMARK(BM_ParseImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verdimet::bench
