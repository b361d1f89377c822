// A graph page's chart: measured transients as line series with circle markers, a legend of
// check boxes and colour swatches on the right (ticking shows and hides a series), "On/Off" for
// every series at once, and "Logarithmic" switching the time axis. Its context menu saves the
// chart as a PNG or SVG picture. The chart zooms and pans (ZoomChartView); a double click on
// a chart that is not zoomed is handed on as doubleClicked.
#pragma once

#include <QFrame>
#include <QString>
#include <vector>

#include "views/charts/zoom_chart_view.h"
#include "views/record/view_state.h"

class QAbstractAxis;
class QCheckBox;
class QChart;
class QLineSeries;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class TFrameGraf : public QFrame {
    Q_OBJECT
  public:
    explicit TFrameGraf(QWidget* parent = nullptr);
    ~TFrameGraf() override;

    struct NewSeries {
        QLineSeries* series;  // filled
        QString caption;
    };
    // Puts filled series on the chart, each with a legend entry (ticked) of its caption; the
    // legend and the axes are fitted once for the batch, not once a series (a page of thousands
    // of transients).
    void addSeries(const std::vector<NewSeries>& batch);
    void addSeries(QLineSeries* series, const QString& caption) { addSeries({{series, caption}}); }
    void setLogarithmic(bool logarithmic);
    void setAxisTitle(const QString& title);
    // A legend entry's caption (a description was edited).
    void renameEntry(int entry, const QString& caption);

    // For tests and screen readers.
    bool isLogarithmic() const;
    QString axisKind() const;  // "logarithmic" or "linear"
    int seriesCount() const { return int(entries_.size()); }
    QLineSeries* series(int entry) const { return entries_[size_t(entry)].series; }
    QCheckBox* legendBox(int entry) const { return entries_[size_t(entry)].box; }
    ZoomChartView* chartView() const { return view_; }

    // Saves the chart as a picture: PNG by default, SVG for a ".svg" file. Raises on failure.
    void savePicture(const QString& path) const;

    // The views' shared state, for "On/Off" (a frame of its own until it is given one).
    void setViewState(ViewState* state) { state_ = state ? state : &ownState_; }

  signals:
    void doubleClicked();

  private:
    struct Entry {
        QLineSeries* series;
        QCheckBox* box;
    };
    void attachAxis(QAbstractAxis* axis, Qt::Alignment alignment);
    void addEntry(QLineSeries* series, const QString& caption);
    // Both axes span every point of every series.
    void fitAxes();
    void switchAll();
    void describe();
    void fitLegend();
    void contextMenu(const QPoint& at);

    // The legend panel's width when every entry fits in it.
    static constexpr int kLegendWidth = 155;

    QChart* chart_;
    ZoomChartView* view_;
    QCheckBox* cbLogarithmic;
    QToolButton* onOff_;
    QScrollArea* scBox_;
    QWidget* panel_;
    QVBoxLayout* legend_;
    QAbstractAxis* bottom_ = nullptr;
    QAbstractAxis* left_ = nullptr;
    QString axisTitle_ = "[ms]";
    std::vector<Entry> entries_;
    ViewState ownState_;
    ViewState* state_ = &ownState_;
};
