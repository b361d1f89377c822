// Saving the opened record as a data file and loading it back through the class factory.
#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "data/records.h"
#include "foundation/fstream.h"
#include "foundation/storable.h"

namespace verdimet::bench {
namespace {

std::string dataFile() {
    return scratchFolder() + "/bench.dat";
}

// A record with a description for every measurement, as a user leaves one.
TVerdimetRecord14& benchRecord() {
    static TVerdimetRecord14* record = [] {
        auto* made = new TVerdimetRecord14(benchImage());
        for (int i = 0; i < made->descriptionCount(); ++i)
            made->setDescription(i, "leaf " + std::to_string(i + 1));
        made->notes = "benchmark record";
        return made;
    }();
    return *record;
}

int64_t fileSize(const std::string& path) {
    ko::TFStream file(path, "r");
    return file.size();
}

void BM_SaveDataFile(benchmark::State& state) {
    openLog(TLogTarget::none);
    TVerdimetRecord14& record = benchRecord();
    for (auto _ : state)
        ko::saveTo(record, dataFile());
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(dataFile()));
}
BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kMillisecond);

void BM_LoadDataFile(benchmark::State& state) {
    openLog(TLogTarget::none);
    registerClasses();
    ko::saveTo(benchRecord(), dataFile());
    for (auto _ : state) {
        ko::TFStream in(dataFile(), "r");
        ko::TRef<ko::TBase> loaded = ko::TRef<ko::TBase>::adopt(ko::loadObject(in));
        benchmark::DoNotOptimize(loaded.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(dataFile()));
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verdimet::bench
