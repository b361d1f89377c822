/*
 * Builds and keeps a transient chart with a legend panel of check boxes beside it. addSeries puts
 * series on the chart and adds a legend row for each, then fits the legend width, both axes and
 * the screen-reader description once. setLogarithmic swaps the bottom axis between a logarithmic
 * and a linear one, reattaching every series and refitting. The On/Off button reads the shared
 * ViewState to tick or untick every box at once. The context menu saves the chart as a picture.
 */
#include "views/graphs/graph_frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "views/charts/chart_axes.h"
#include "views/charts/zoom_chart_view.h"
#include "widgets/command_guard.h"
#include "widgets/file_dialogs.h"

TFrameGraf::TFrameGraf(QWidget* parent) : QFrame(parent) {
    setObjectName("TFrameGraf");
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundVisible(false);
    view_ = new ZoomChartView(chart_);
    view_->setObjectName("Chart1");
    connect(view_, &ZoomChartView::doubleClicked, this, &TFrameGraf::doubleClicked);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &TFrameGraf::contextMenu);

    cbLogarithmic = new QCheckBox("Logarithmic");
    cbLogarithmic->setObjectName("cbLogarithmic");
    cbLogarithmic->setChecked(true);
    connect(cbLogarithmic, &QCheckBox::toggled, this, &TFrameGraf::setLogarithmic);
    onOff_ = new QToolButton;
    onOff_->setObjectName("SpeedButton1");
    onOff_->setText("On/Off");
    onOff_->setAccessibleName("On/Off");
    onOff_->setCheckable(true);
    onOff_->setChecked(true);
    onOff_->setAutoRaise(true);
    connect(onOff_, &QToolButton::clicked, this, &TFrameGraf::switchAll);

    // The switches sit under the chart's corners.
    auto* chartArea = new QGridLayout;
    chartArea->setContentsMargins(0, 0, 0, 0);
    // The chart spans three columns, and the stretch in the empty middle column pushes the two
    // switches to the corners.
    chartArea->addWidget(view_, 0, 0, 1, 3);
    chartArea->addWidget(cbLogarithmic, 1, 0);
    chartArea->setColumnStretch(1, 1);
    chartArea->addWidget(onOff_, 1, 2);

    auto* panel = new QWidget;
    panel->setObjectName("Panel1");
    panel->setFixedWidth(kLegendWidth);
    panel_ = panel;
    scBox_ = new QScrollArea;
    scBox_->setObjectName("scBox");
    scBox_->setFrameShape(QFrame::NoFrame);
    scBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scBox_->setWidgetResizable(true);
    auto* entries = new QWidget;
    legend_ = new QVBoxLayout(entries);
    legend_->setContentsMargins(5, 5, 5, 5);
    legend_->setSpacing(5);
    // The trailing stretch keeps the rows packed at the top, and addEntry inserts each new row
    // before it.
    legend_->addStretch();
    scBox_->setWidget(entries);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(scBox_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(chartArea, 1);
    layout->addWidget(panel);

    // left_ is made once and never replaced; only bottom_ changes its kind.
    left_ = roundValueAxis("Fluorescence");
    attachAxis(left_, Qt::AlignLeft);
    // bottom_ is still null here, so this builds the first, logarithmic, time axis. The box is
    // already ticked, so the call does not recurse through toggled.
    setLogarithmic(true);
}

TFrameGraf::~TFrameGraf() = default;

// Every series already on the chart is tied to the new axis, which a replaced bottom axis needs.
void TFrameGraf::attachAxis(QAbstractAxis* axis, Qt::Alignment alignment) {
    chart_->addAxis(axis, alignment);
    for (const Entry& entry : entries_)
        entry.series->attachAxis(axis);
}

void TFrameGraf::addSeries(const std::vector<NewSeries>& batch) {
    for (const NewSeries& added : batch)
        addEntry(added.series, added.caption);
    // Fitting once after the batch costs one pass over all the points instead of one pass per
    // added series.
    fitLegend();
    fitAxes();
    describe();
}

void TFrameGraf::addEntry(QLineSeries* series, const QString& caption) {
    // In Qt Charts a series must be on the chart before it can be attached to axes.
    chart_->addSeries(series);
    series->attachAxis(bottom_);
    series->attachAxis(left_);

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel;
    swatch->setFixedSize(15, 15);
    swatch->setAutoFillBackground(true);
    swatch->setStyleSheet(
        QString("background: %1; border: 1px solid black").arg(series->color().name()));
    auto* box = new QCheckBox(caption);
    // The object names number the entries in order: Legend0, Legend1 and so on.
    box->setObjectName(QString("Legend%1").arg(entries_.size()));
    box->setAccessibleName(caption);
    box->setChecked(true);
    connect(box, &QCheckBox::toggled, series, &QLineSeries::setVisible);
    connect(box, &QCheckBox::toggled, this, &TFrameGraf::describe);
    rowLayout->addWidget(swatch);
    rowLayout->addWidget(box, 1);
    // Inserting at count() - 1 keeps the rows above the stretch and in the order they were added.
    legend_->insertWidget(legend_->count() - 1, row);
    entries_.push_back({series, box});
    box->setToolTip(caption);
}

// Hidden series still count, so unticking a box never rescales the axes.
void TFrameGraf::fitAxes() {
    const bool logarithmic = isLogarithmic();
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    for (const Entry& entry : entries_) {
        for (const QPointF& point : entry.series->points()) {
            if (logarithmic && point.x() <= 0) continue;  // no place on a logarithmic axis
            minX = any ? std::min(minX, point.x()) : point.x();
            maxX = any ? std::max(maxX, point.x()) : point.x();
            minY = any ? std::min(minY, point.y()) : point.y();
            maxY = any ? std::max(maxY, point.y()) : point.y();
            any = true;
        }
    }
    // With no usable point, the axes keep their current ranges.
    if (!any) return;
    // The margin is 3% of the Y span, but at least 1. Y from 100 to 300 gives a margin of 6 and a
    // range of 94 to 306; a flat curve at 5 gives 4 to 6.
    const double margin = std::max(1.0, (maxY - minY) * 0.03);
    left_->setRange(minY - margin, maxY + margin);
    // A linear axis always reaches zero, while a logarithmic one starts at the smallest positive
    // time.
    bottom_->setRange(logarithmic ? minX : std::min(0.0, minX), maxX);
}

void TFrameGraf::renameEntry(int entry, const QString& caption) {
    // An out-of-range index is ignored.
    if (entry < 0 || entry >= seriesCount()) return;
    QCheckBox* box = entries_[size_t(entry)].box;
    box->setText(caption);
    box->setAccessibleName(caption);
    box->setToolTip(caption);
    fitLegend();
}

// The legend is as wide as its widest entry, from the usual width up to twice that; a longer
// description is cut at the edge and shown whole in the entry's tool tip.
void TFrameGraf::fitLegend() {
    int widest = 0;
    for (const Entry& entry : entries_)
        widest = std::max(widest, entry.box->parentWidget()->sizeHint().width());
    const QMargins margins = legend_->contentsMargins();
    const int wanted = widest + margins.left() + margins.right() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With kLegendWidth 155, a row wanting 400 gets 310 and one wanting 100 gets 155.
    panel_->setFixedWidth(std::clamp(wanted, kLegendWidth, 2 * kLegendWidth));
}

void TFrameGraf::setLogarithmic(bool logarithmic) {
    // When called from code, the box is flipped first; toggled re-enters with the box in
    // agreement, and that second call does the work.
    if (cbLogarithmic->isChecked() != logarithmic) {
        cbLogarithmic->setChecked(logarithmic);  // comes back here through toggled
        return;
    }
    // The axis is not rebuilt when it already has the asked kind, but a null bottom_ always gets
    // one.
    if (bottom_ && isLogarithmic() == logarithmic) return;
    if (bottom_) {
        chart_->removeAxis(bottom_);
        // removeAxis gives up the chart's ownership of the axis, so the old axis is deleted here.
        delete bottom_;
    }
    if (logarithmic)
        bottom_ = logTimeAxis(axisTitle_);
    else
        bottom_ = roundValueAxis(axisTitle_);
    attachAxis(bottom_, Qt::AlignBottom);
    fitAxes();
    describe();
}

void TFrameGraf::setAxisTitle(const QString& title) {
    axisTitle_ = title;
    // The title is stored so that a later axis swap carries it over; bottom_ exists from the
    // constructor on.
    bottom_->setTitleText(title);
}

bool TFrameGraf::isLogarithmic() const {
    // The kind is read from the axis itself, not from the box.
    return qobject_cast<QLogValueAxis*>(bottom_) != nullptr;
}

QString TFrameGraf::axisKind() const {
    return isLogarithmic() ? "logarithmic" : "linear";
}

// Every legend box takes the shared state, which then flips for the next press anywhere.
void TFrameGraf::switchAll() {
    const bool on = state_->takeAllSeriesOn();
    // Each box whose state changes emits toggled, which shows or hides its series and redoes the
    // description.
    for (const Entry& entry : entries_)
        entry.box->setChecked(on);
    // The button is set back to checked after each press, so it behaves as a push button for the
    // shared state.
    onOff_->setChecked(true);
}

// What a screen reader says of the chart: its axis and every series with its points.
void TFrameGraf::describe() {
    // It reads, for example: "Time axis logarithmic [ms]; Leaf 1: 120 points; Leaf 2: 120 points,
    // hidden".
    QStringList parts{QString("Time axis %1 %2").arg(axisKind(), axisTitle_)};
    for (const Entry& entry : entries_)
        parts << QString("%1: %2 points%3")
                     .arg(entry.box->text())
                     .arg(entry.series->count())
                     .arg(entry.series->isVisible() ? "" : ", hidden");
    view_->setAccessibleDescription(parts.join("; "));
}

void TFrameGraf::savePicture(const QString& path) const {
    view_->savePicture(path);
}

void TFrameGraf::contextMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* png = menu.addAction("Save Picture as PNG...");
    QAction* svg = menu.addAction("Save Picture as SVG...");
    QAction* chosen = menu.exec(view_->mapToGlobal(at));
    if (!chosen) return;
    // Any choice other than SVG saves as PNG.
    const bool asSvg = chosen == svg;
    const FileDialogRequest request{"Save Picture", "",
                                    asSvg ? "SVG picture (*.svg)" : "PNG picture (*.png)",
                                    asSvg ? "svg" : "png"};
    // The file choice and the save run inside runGuarded, because savePicture raises on failure.
    runGuarded(this, [&] {
        const QString path = chooseFileToWrite(this, request, kPictureFiles);
        if (!path.isEmpty()) savePicture(path);
    });
    (void)png;
}
