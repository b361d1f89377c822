// A "Graph:" page of the record view: the measured values whose curves it shows. Its chart is
// built the first time the page is shown, so a record of thousands of measurements opens
// without building thousands of charts.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "views/graphs/graph_series.h"

namespace verdimet {
class TMeasureValue;
}
class TFrameGraf;
class ViewState;

class GraphPage : public QWidget {
    Q_OBJECT
  public:
    explicit GraphPage(ViewState& state, QWidget* parent = nullptr);
    ~GraphPage() override;

    // A value's curve goes on this page, with the bottom axis logarithmic or not (the last
    // value's choice holds, as each value sets the axis when it is added).
    void addCurve(verdimet::TMeasureValue& value, std::unique_ptr<GraphSeries> series,
                  bool logarithmic);
    // Builds the chart if it is not built yet.
    void build();
    // The chart, or null before the page was first shown.
    TFrameGraf* frame() const { return frame_; }
    // A value's description was edited: its legend entry names the new one.
    void renameCurve(const verdimet::TMeasureValue& value, const std::string& description);

  signals:
    // A double click on the chart: back to the grid.
    void backToData();

  private:
    struct Curve {
        verdimet::TMeasureValue* value;
        std::unique_ptr<GraphSeries> series;
    };
    std::vector<Curve> curves_;
    bool logarithmic_ = false;
    TFrameGraf* frame_ = nullptr;
    ViewState& state_;
};
