// Writing the benchmark image's value table in every form verdimet-cli table offers: CSV, the
// Excel workbook (also with its sheet of transients), GeoJSON and KML. Every value is given a
// position first, so that the maps hold a point for each. Each run builds the table from the
// walk and writes the file, as the command does once the document is open.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <set>

#include "bench_fixture.h"
#include "data/document.h"
#include "data/formula_list.h"
#include "exchange/value_table.h"

namespace verdimet::bench {
namespace {

// The image opened as a document whose record has a GPS fix at every value's time.
const TDocument& placedDocument() {
    static const TDocument document = [] {
        registerClasses();
        TDocumentOpener opener(settingsInForce(), "");
        ko::TRef<TVmData> record = createRecordForFormat(14, benchImage(), nullptr);
        TDocument first = opener.openRecord(record);
        std::set<TPackedTime> times;
        for (const auto& value : first.walk->values())
            times.insert(value->time);
        auto& withGps = dynamic_cast<TVerdimetRecord13&>(*first.record);
        int n = 0;
        for (TPackedTime time : times) {
            TGPSData::DATA fix;
            fix.time = time;
            fix.latDegrees = 33 + n % 20;
            fix.latMinutes = (n % 600) / 10.0;
            fix.latHemisphere = 'S';
            fix.lonDegrees = 70 - n % 30;
            fix.lonMinutes = (n % 599) / 10.0;
            fix.lonHemisphere = 'W';
            withGps.gps.insert(fix);
            ++n;
        }
        return opener.openRecord(first.record);
    }();
    return document;
}

void BM_ExportTable(benchmark::State& state, TTableFormat format, bool transients) {
    const std::unique_ptr<TFormulaList> library = loadFormulaLibrary();
    openLog(TLogTarget::none);
    const TDocument& document = placedDocument();
    TTableRequest request;
    request.format = format;
    request.path = scratchFolder() + "/table." + tableFormatName(format);
    request.transientsSheet = transients;
    TTableExport written;
    for (auto _ : state)
        written = exportTable(*document.walk, request);
    const auto bytes = int64_t(std::filesystem::file_size(request.path));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["values"] = benchmark::Counter(double(written.rows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["samples"] = double(written.samples);
    state.counters["file_MiB"] = double(bytes) / (1 << 20);
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024;  // of the whole process
}
BENCHMARK_CAPTURE(BM_ExportTable, csv, TTableFormat::csv, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportTable, xlsx, TTableFormat::xlsx, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportTable, xlsx_transients, TTableFormat::xlsx, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportTable, geojson, TTableFormat::geojson, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportTable, kml, TTableFormat::kml, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verdimet::bench
