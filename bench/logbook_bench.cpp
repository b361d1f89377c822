// The logbook: the benchmark image added to an empty logbook (walked as opening walks it, every
// value stored) with the log in a file as the program keeps it, added again, and a logbook of a
// million measurements filtered by date range, protocol and text as the Logbook window and
// `verdimet-cli logbook list` filter it: its first page, its count, a page deep in the list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench_fixture.h"
#include "data/formula_list.h"
#include "data/records.h"
#include "foundation/fstream.h"
#include "foundation/storable.h"
#include "logbook/logbook_files.h"
#include "logbook_generator.h"

namespace verdimet::bench {
namespace {

namespace fs = std::filesystem;

// The benchmark image as the download archive keeps one, and the data file saved from it.
std::string imageFile() {
    static const std::string path = [] {
        const std::string file = scratchFolder() + "/2024-05-14_083815_Verdimet-10452_format14.img";
        ko::TFStream out(file, "w");
        out.write(benchImage().data(), int(benchImage().size()));
        return file;
    }();
    return path;
}

std::string dataFile() {
    static const std::string path = [] {
        registerClasses();
        const std::string file = scratchFolder() + "/bench-logbook.dat";
        auto record = createRecordForFormat(14, benchImage(), nullptr);
        ko::saveTo(*record, file);
        return file;
    }();
    return path;
}

void removeLogbook(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path + suffix);
}

// The logbook's bytes on the disk, its write-ahead log included.
double fileBytes(const std::string& path) {
    double bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
        std::error_code error;
        const uintmax_t size = fs::file_size(path + suffix, error);
        if (!error) bytes += double(size);
    }
    return bytes;
}

void BM_AddImageToEmptyLogbook(benchmark::State& state) {
    const std::unique_ptr<TFormulaList> library = loadFormulaLibrary();
    const std::string path = scratchFolder() + "/empty.sqlite";
    TAddSummary added;
    for (auto _ : state) {
        state.PauseTiming();
        removeLogbook(path);
        openLog(TLogTarget::file);
        state.ResumeTiming();
        TLogbook logbook(path);
        added = addFile(logbook, logbookFile(imageFile()));
    }
    openLog(TLogTarget::none);
    state.counters["added"] = added.added;
    state.counters["bytes_per_measurement"] = fileBytes(path) / added.added;
}
BENCHMARK(BM_AddImageToEmptyLogbook)->Unit(benchmark::kMillisecond);

// The same file again (known by its SHA-256), and the same measurements in another file (the data
// file saved from the download), which is walked and finds every measurement there. Each time
// from the logbook as the first add left it.
void BM_AddImageAgain(benchmark::State& state, bool sameFile) {
    const std::unique_ptr<TFormulaList> library = loadFormulaLibrary();
    const std::string first = scratchFolder() + "/first.sqlite";
    const std::string path = scratchFolder() + "/again.sqlite";
    removeLogbook(first);
    openLog(TLogTarget::none);
    {
        TLogbook logbook(first);
        addFile(logbook, logbookFile(imageFile()));
    }
    const TLogbookFile file =
        sameFile ? logbookFile(imageFile()) : logbookFile(dataFile(), false, "Verdimet-10452");
    TAddSummary added;
    for (auto _ : state) {
        state.PauseTiming();
        removeLogbook(path);
        fs::copy_file(first, path);
        openLog(TLogTarget::file);
        state.ResumeTiming();
        TLogbook logbook(path);
        added = addFile(logbook, file);
    }
    openLog(TLogTarget::none);
    state.counters["added"] = added.added;
    state.counters["present"] = added.present;
}
BENCHMARK_CAPTURE(BM_AddImageAgain, same_file, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddImageAgain, same_measurements_other_file, false)
    ->Unit(benchmark::kMillisecond);

enum class TQuery { firstPage, count, pageAfter2000, textOnlyFirstPage, textOnlyCount };

void BM_FilterLargeLogbook(benchmark::State& state, TQuery query) {
    openLog(TLogTarget::none);
    TLogbook logbook(largeLogbook(), false);
    TLogbookFilter filter = benchFilter();
    // The worst a filter bar can ask: text alone, which no index serves.
    const bool textOnly = query == TQuery::textOnlyFirstPage || query == TQuery::textOnlyCount;
    if (textOnly) {
        filter = TLogbookFilter();
        filter.text = "plot 17 leaf 3";
    }
    TLogbookPage page;
    page.limit = 100;
    if (query == TQuery::pageAfter2000) {
        TLogbookFilter wide;
        wide.from = kBenchFrom;
        wide.to = kBenchTo;
        page.after = logbook
                         .rows(wide, {},
                               [] {
                                   TLogbookPage skip;
                                   skip.limit = 2000;
                                   return skip;
                               }())
                         .back();
        for (auto _ : state)
            benchmark::DoNotOptimize(logbook.rows(wide, {}, page));
        return;
    }
    int64_t rows = 0;
    for (auto _ : state) {
        if (query == TQuery::count || query == TQuery::textOnlyCount)
            rows = logbook.count(filter);
        else
            rows = int64_t(logbook.rows(filter, {}, page).size());
    }
    state.counters["rows"] = double(rows);
    state.counters["measurements"] = double(kLargeLogbook);
    state.counters["bytes_per_measurement"] = fileBytes(largeLogbook()) / double(kLargeLogbook);
}
BENCHMARK_CAPTURE(BM_FilterLargeLogbook, first_page, TQuery::firstPage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterLargeLogbook, count, TQuery::count)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterLargeLogbook, page_after_2000_rows, TQuery::pageAfter2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterLargeLogbook, text_only_first_page, TQuery::textOnlyFirstPage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterLargeLogbook, text_only_count, TQuery::textOnlyCount)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verdimet::bench
