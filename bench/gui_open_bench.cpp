// Opening a downloaded memory image in the record view, as the desktop program shows it: the
// view built (the walk with every formula computed, the grid's model, the graph pages planned),
// then laid out and painted once (the first grid a person sees). And showing one graph page of
// that view: its chart built and painted. Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include "app/document_manager.h"
#include "bench_fixture.h"
#include "data/general_settings.h"
#include "data/records.h"
#include "views/graphs/graph_frame.h"
#include "views/graphs/graph_page.h"
#include "views/record/record_model.h"
#include "views/record/record_view.h"

namespace verdimet::bench {
namespace {

// The document manager, as the program has it (its formula library from the scratch copy).
TData& documents() {
    static TData data(scratchFolder());
    return data;
}

std::unique_ptr<TVerdimetForm10a> openInView(const std::vector<uint8_t>& bytes) {
    ko::TRef<TVmData> download = createRecordForFormat(14, bytes, nullptr);
    std::unique_ptr<TDataForm> opened = documents().openDocument(download.get());
    std::unique_ptr<TVerdimetForm10a> view(qobject_cast<TVerdimetForm10a*>(opened.release()));
    view->resize(1000, 700);
    return view;
}

void BM_OpenImageInView(benchmark::State& state) {
    registerClasses();
    openLog(TLogTarget::file);
    const std::vector<uint8_t>& bytes = benchImage();
    int64_t values = 0, pages = 0;
    for (auto _ : state) {
        auto view = openInView(bytes);
        // The first paint: everything the window shows at once.
        benchmark::DoNotOptimize(view->grab());
        values += view->model()->columnCount();
        pages = int64_t(view->graphPages().size());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    openLog(TLogTarget::none);
    state.counters["values_per_open"] = double(values) / double(state.iterations());
    state.counters["graph_pages"] = double(pages);
}
BENCHMARK(BM_OpenImageInView)->Unit(benchmark::kMillisecond);

// The first OJIP measurement's page ("Single" off: one chart per page).
void BM_ShowGraphPage(benchmark::State& state) {
    registerClasses();
    openLog(TLogTarget::none);
    auto view = openInView(benchImage());
    GraphPage* ojip = nullptr;
    for (const auto& value : view->walk().values())
        if (auto* m = dynamic_cast<TMeasureValue*>(value.get());
            m && m->title().find("OJIP") != std::string::npos) {
            ojip = static_cast<GraphPage*>(m->page);
            break;
        }
    if (!ojip) {
        state.SkipWithError("the image holds no OJIP measurement");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh view each time: a page's chart is built only once.
        view = openInView(benchImage());
        for (const auto& value : view->walk().values())
            if (auto* m = dynamic_cast<TMeasureValue*>(value.get());
                m && m->title().find("OJIP") != std::string::npos) {
                ojip = static_cast<GraphPage*>(m->page);
                break;
            }
        // Every tab in place, as after the first turns of the event loop.
        QTabWidget* pages = view->pages();
        state.ResumeTiming();
        pages->setCurrentWidget(ojip);
        benchmark::DoNotOptimize(pages->currentWidget()->grab());
    }
}
BENCHMARK(BM_ShowGraphPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Single" on: every transient of the image on one chart, built and painted when shown.
void BM_ShowSingleGraphPage(benchmark::State& state) {
    registerClasses();
    openLog(TLogTarget::none);
    settingsInForce().singleGraph = true;
    int64_t series = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = openInView(benchImage());
        if (view->graphPages().empty()) {
            state.SkipWithError("the image holds no transient");
            break;
        }
        auto* page = view->graphPages().front();
        QTabWidget* pages = view->pages();
        state.ResumeTiming();
        pages->setCurrentWidget(page);
        benchmark::DoNotOptimize(pages->currentWidget()->grab());
        state.PauseTiming();
        series = page->frame() ? page->frame()->seriesCount() : 0;
        view.reset();
        state.ResumeTiming();
    }
    settingsInForce().singleGraph = false;
    state.counters["series"] = double(series);
}
BENCHMARK(BM_ShowSingleGraphPage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace verdimet::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
