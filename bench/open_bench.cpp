// Opening a downloaded memory image as a document: the current record class made from it and
// planned as a document, the record view's walk into measured values with every protocol
// measurement decoded and computed with its formulas, and every value's cell prepared as the
// command line prints it. Run with the log in a file, as the program has it, with the log going to
// /dev/null, and with no log at all: the differences are what writing and formatting the log cost.
#include <benchmark/benchmark.h>

#include "bench_fixture.h"
#include "data/document_rules.h"
#include "data/formula_list.h"
#include "data/record_walk.h"
#include "data/records.h"

namespace verdimet::bench {
namespace {

// Opens the image as `verdimet-cli decode --image` does; returns the number of values made.
int64_t openDocument(const std::vector<uint8_t>& bytes, TDocumentCounter& counter) {
    ko::TRef<TVmData> download = createRecordForFormat(14, bytes, nullptr);
    TDocumentPlan plan = planDocument(download.get(), counter);
    TRecordWalk walk(plan.record->as<TVerdimetRecord10a>());
    walk.walkRecord();
    for (const auto& value : walk.values()) {
        try {
            benchmark::DoNotOptimize(walk.columnText(*value));
            benchmark::DoNotOptimize(value->cellContent());
        } catch (const ko::Exception&) {
            // A nitrogen reading without its calibration: the cell names the fault instead.
        }
    }
    return int64_t(walk.values().size());
}

void BM_OpenImage(benchmark::State& state, TLogTarget log) {
    const std::unique_ptr<TFormulaList> library = loadFormulaLibrary();
    const std::vector<uint8_t>& bytes = benchImage();
    TDocumentCounter counter;
    int64_t values = 0;
    for (auto _ : state) {
        state.PauseTiming();
        openLog(log);  // a fresh log file for each opening, as at every start of the program
        state.ResumeTiming();
        values += openDocument(bytes, counter);
    }
    openLog(TLogTarget::none);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["values"] = benchmark::Counter(double(values), benchmark::Counter::kIsRate);
    state.counters["values_per_open"] = double(values) / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_OpenImage, log_file, TLogTarget::file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenImage, log_dev_null, TLogTarget::devNull)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenImage, log_closed, TLogTarget::none)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verdimet::bench
