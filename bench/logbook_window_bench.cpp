// The Logbook window opened on the generated logbook of a million measurements, as View >
// Logbook opens it: built, shown, its first page read from the logbook and the window painted
// (what a person sees first). `/everything`: no filter, in time order; `/filtered`: the summer's
// OJIP measurements with a text in the description that the other logbook benchmarks take.
// Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTableView>

#include "bench_fixture.h"
#include "foundation/settings.h"
#include "logbook_generator.h"
#include "views/logbook/logbook_model.h"
#include "views/logbook/logbook_window.h"

namespace verdimet::bench {
namespace {

// Until the first page is in the table (or the read failed): the reader hands it over as an event.
bool waitForFirstPage(LogbookModel& model) {
    while (model.reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return model.rowCount() > 0;
}

void BM_ShowLogbookWindow(benchmark::State& state, bool filtered) {
    openLog(TLogTarget::none);
    const QString path = QString::fromStdString(largeLogbook());
    ko::TMemorySettings settings;
    int64_t rows = 0;
    for (auto _ : state) {
        auto window = std::make_unique<LogbookWindow>(path, settings);
        if (!window->isOpen()) {
            state.SkipWithError("the logbook could not be opened");
            return;
        }
        if (filtered) window->model()->setFilter(benchFilter());
        window->resize(1100, 700);
        window->show();
        if (!waitForFirstPage(*window->model())) {
            state.SkipWithError("no first page");
            return;
        }
        benchmark::DoNotOptimize(window->grab());
        rows = window->model()->rowCount();
        state.PauseTiming();
        window.reset();  // its readers interrupt the count still running
        state.ResumeTiming();
    }
    state.counters["rows_shown"] = double(rows);
    state.counters["measurements"] = double(kLargeLogbook);
}
BENCHMARK_CAPTURE(BM_ShowLogbookWindow, everything, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowLogbookWindow, filtered, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verdimet::bench
