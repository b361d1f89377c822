/*
 * Collects one graph page's curves and builds its chart only on the first build(). Each value
 * fills its GraphSeries; the points are copied into a new line series and then released, and the
 * whole batch goes to a TFrameGraf together. Each value keeps pointers back to its series and to
 * this page.
 */
#include "views/graphs/graph_page.h"

#include <QVBoxLayout>
#include <QtCharts/QLineSeries>

#include "data/measure_value.h"
#include "data/record_walk.h"
#include "views/graphs/graph_frame.h"
#include "views/record/qt_canvas.h"
#include "widgets/latin1.h"

GraphPage::GraphPage(ViewState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

GraphPage::~GraphPage() = default;

void GraphPage::addCurve(verdimet::TMeasureValue& value, std::unique_ptr<GraphSeries> series,
                         bool logarithmic) {
    // The page owns the series, so the value's pointers stay valid for as long as the page lives.
    value.series = series.get();
    value.page = this;
    curves_.push_back({&value, std::move(series)});
    // Each call overwrites this, so the last curve added decides the axis.
    logarithmic_ = logarithmic;
}

void GraphPage::build() {
    // A second call does nothing, so showing the page again keeps its chart.
    if (frame_) return;
    frame_ = new TFrameGraf;
    frame_->setViewState(&state_);
    connect(frame_, &TFrameGraf::doubleClicked, this, &GraphPage::backToData);
    std::string unit;
    std::vector<TFrameGraf::NewSeries> batch;
    batch.reserve(curves_.size());
    for (Curve& curve : curves_) {
        // The value's transient, handed to the chart in one batch.
        unit.clear();
        curve.value->fillSeries(*curve.series, curve.series->color(), unit);
        auto* line = new QLineSeries;
        line->setColor(QtCanvas::toQColor(curve.series->color()));
        line->setPointsVisible(true);
        line->setMarkerSize(4);
        line->replace(curve.series->points());
        // The points are dropped once copied, so each transient is held only once.
        curve.series->releasePoints();
        batch.push_back({line, fromLatin1Bytes(curve.series->legend())});
    }
    frame_->addSeries(batch);
    frame_->setLogarithmic(logarithmic_);
    frame_->setAxisTitle(fromLatin1Bytes(unit));
    layout()->addWidget(frame_);
}

void GraphPage::renameCurve(const verdimet::TMeasureValue& value, const std::string& description) {
    const std::string legend = verdimet::graphLegend(value, description);
    // Every curve of the value is renamed, not just the first. Before build(), only the stored
    // legend changes.
    for (size_t i = 0; i < curves_.size(); ++i) {
        if (curves_[i].value != &value) continue;
        curves_[i].series->setLegend(legend);
        if (frame_) frame_->renameEntry(int(i), fromLatin1Bytes(legend));
    }
}
