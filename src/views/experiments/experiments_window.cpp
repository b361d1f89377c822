/*
 * Window that reads a measurement set, lets the user choose a grouping, control, parameters,
 * normalisation and curve display, and shows the outcome as a statistics table and charts that can
 * be exported. The constructors build the widgets and then hand a set to takeSet, either at once
 * or after reading it on the worker. takeSet fills the parameter list and calls recompute, which
 * snapshots the choices as an ExperimentRequest and runs runExperiment on worker_; the result
 * comes back through a queued call to showResult, which ignores any result older than the latest
 * request. filling_ keeps programmatic refills of the lists from starting computations. computed()
 * is emitted when a load fails or a result has been shown.
 */
#include "views/experiments/experiments_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <algorithm>

#include "analysis/document_measurements.h"
#include "analysis/experiment_report.h"
#include "analysis/experiment_workbook.h"
#include "analysis/statistics_table.h"
#include "foundation/safe_file.h"
#include "views/charts/zoom_chart_view.h"
#include "views/experiments/experiment_charts.h"
#include "views/experiments/experiment_statistics_model.h"
#include "views/record/record_view.h"
#include "views/report/report_writer.h"
#include "widgets/busy_cursor.h"
#include "widgets/command_guard.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

using namespace verdimet;

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QLabel* caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// The accessible name drops the mnemonic ampersand and the ellipsis, so "Save &Picture…" is read
// as "Save Picture".
QPushButton* button(const QString& caption, const char* name, const QString& tip = {}) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAccessibleName(QString(caption).remove('&').remove(QString::fromUtf8("…")));
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

// The normalisation list is filled in this order, so its index 2 is V, the choice made at start.
const TNormalisation kNormalisations[] = {TNormalisation::raw, TNormalisation::fOverFm,
                                          TNormalisation::v, TNormalisation::wOK,
                                          TNormalisation::wOJ};

}  // namespace

// The loader runs on the worker thread. Its set, or the text of its exception, is handed back
// through a queued call so takeSet or loadFailed run on the window's thread. busyLabel_ exists
// only once build has run.
ExperimentsWindow::ExperimentsWindow(Loader load, const QString& title, QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(title);
    build();
    busyLabel_->setText("Reading the measurements…");
    worker_.post([this, load = std::move(load)] {
        try {
            auto set = std::make_shared<const TMeasurementSet>(load());
            QMetaObject::invokeMethod(
                this, [this, set] { takeSet(set); }, Qt::QueuedConnection);
        } catch (const std::exception& e) {
            const QString why = QString::fromLocal8Bit(e.what());
            QMetaObject::invokeMethod(
                this, [this, why] { loadFailed(why); }, Qt::QueuedConnection);
        }
    });
}

// A set already in memory skips the worker and is taken at once, which starts the first
// computation.
ExperimentsWindow::ExperimentsWindow(TMeasurementSet set, const QString& title, QWidget* parent)
    : QMainWindow(parent) {
    setWindowTitle(title);
    build();
    takeSet(std::make_shared<const TMeasurementSet>(std::move(set)));
}

ExperimentsWindow::~ExperimentsWindow() = default;

// Only TVerdimetForm10a views give a window; any other view gives nullptr. The set is built from
// that view's walk, with a path derived from the view's caption.
ExperimentsWindow* ExperimentsWindow::forView(TDataForm& view, QWidget* parent) {
    auto* recordView = qobject_cast<TVerdimetForm10a*>(&view);
    if (!recordView) return nullptr;
    TMeasurementSet set;
    addWalkMeasurements(set, recordView->walk(), localPath(view.caption()));
    return new ExperimentsWindow(std::move(set), "Experiments - " + view.pageCaption(), parent);
}

// Checking or unchecking a parameter recomputes at once; takeSet's filling_ keeps the initial fill
// from doing so once per item.
void ExperimentsWindow::build() {
    setObjectName("ExperimentsWindow");
    setAccessibleName(windowTitle());
    auto* central = new QWidget;
    central->setObjectName("pnExperiments");
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(buildControls());

    parameters_ = new QListWidget;
    parameters_->setObjectName("lsParameters");
    parameters_->setAccessibleName("Parameters");
    parameters_->setToolTip("The parameters of the table, the box plots and the radar");
    connect(parameters_, &QListWidget::itemChanged, this, &ExperimentsWindow::recompute);

    pages_ = new QTabWidget;
    pages_->setObjectName("tabPages");
    pages_->setAccessibleName("Pages");
    pages_->addTab(buildStatisticsPage(), "Statistics");
    // The box plot's parameter list is created before chartPage, which places it on that page's
    // row beside its caption.
    boxParameter_ = new QComboBox;
    boxParameter_->setObjectName("cbBoxParameter");
    boxParameter_->setAccessibleName("Parameter of the box plot");
    connect(boxParameter_, &QComboBox::currentIndexChanged, this, &ExperimentsWindow::showBoxPlot);
    pages_->addTab(chartPage(Chart::boxPlot, "Box Plot", boxParameter_), "Box Plots");
    pages_->addTab(chartPage(Chart::radar, "Radar"), "Radar");
    pages_->addTab(chartPage(Chart::transients, "Transients"), "Transients");
    pages_->addTab(chartPage(Chart::differences, "Differences"), "Difference Curves");
    // Page object names are the tab texts without spaces, so "Box Plots" becomes "pageBoxPlots".
    for (int i = 0; i < pages_->count(); ++i) {
        pages_->widget(i)->setObjectName("page" + pages_->tabText(i).remove(' '));
        pages_->widget(i)->setAccessibleName(pages_->tabText(i));
    }

    auto* split = new QSplitter;
    split->setObjectName("spParameters");
    split->setAccessibleName("Parameters and pages");
    auto* side = new QWidget;
    side->setObjectName("pnParameters");
    side->setAccessibleName("Parameters");
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(caption("&Parameters:", parameters_));
    sideLayout->addWidget(parameters_);
    split->addWidget(side);
    split->addWidget(pages_);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});
    layout->addWidget(split, 1);
    setCentralWidget(central);

    // busyLabel_ is created here and first written by the loading constructor right after build
    // returns.
    summary_ = new QLabel;
    summary_->setObjectName("lbSummary");
    summary_->setAccessibleName("Groups");
    statusBar()->addWidget(summary_, 1);
    busyLabel_ = new QLabel("Computing…");
    busyLabel_->setObjectName("lbBusy");
    busyLabel_->setAccessibleName("Computing");
    statusBar()->addPermanentWidget(busyLabel_);
    resize(1100, 700);
}

QWidget* ExperimentsWindow::buildControls() {
    auto* bar = new QWidget;
    bar->setObjectName("pnChoices");
    bar->setAccessibleName("Choices");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    groupBy_ = new QComboBox;
    groupBy_->setObjectName("cbGroupBy");
    groupBy_->setAccessibleName("Group by");
    // Each item's data holds the GroupBy value as an int, which request and the handlers below
    // read back with GroupBy(currentData().toInt()).
    groupBy_->addItem("Logbook group", int(GroupBy::logbookGroup));
    groupBy_->addItem("Description", int(GroupBy::description));
    groupBy_->addItem("Description pattern", int(GroupBy::pattern));
    groupBy_->addItem("Sample sheet", int(GroupBy::sampleSheet));
    groupBy_->setToolTip(
        "Where a measurement's group comes from; a group given in the logbook always counts");
    pattern_ = new QLineEdit;
    pattern_->setObjectName("edPattern");
    pattern_->setAccessibleName("Description pattern");
    pattern_->setPlaceholderText("^plot (\\w+)");
    pattern_->setToolTip("A regular expression with one capture: the group");
    sheetButton_ = button("Sample &Sheet…", "btSampleSheet",
                          "A CSV file with a group column and an index or time column");
    control_ = new QComboBox;
    control_->setObjectName("cbControl");
    control_->setAccessibleName("Control group");
    normalisation_ = new QComboBox;
    normalisation_->setObjectName("cbNormalisation");
    normalisation_->setAccessibleName("Normalisation");
    for (TNormalisation n : kNormalisations)
        normalisation_->addItem(normalisationTitle(n), int(n));
    normalisation_->setCurrentIndex(2);  // V
    curvesShown_ = new QComboBox;
    curvesShown_->setObjectName("cbCurves");
    curvesShown_->setAccessibleName("Curves");
    curvesShown_->addItem("Group means", int(TransientCurves::groupMeans));
    curvesShown_->addItem("Measurements", int(TransientCurves::measurements));

    row->addWidget(caption("&Group by:", groupBy_));
    row->addWidget(groupBy_);
    row->addWidget(pattern_, 1);
    row->addWidget(sheetButton_);
    row->addWidget(caption("&Control:", control_));
    row->addWidget(control_);
    row->addWidget(caption("&Normalisation:", normalisation_));
    row->addWidget(normalisation_);
    row->addWidget(caption("C&urves:", curvesShown_));
    row->addWidget(curvesShown_);
    row->addStretch();

    // The pattern field shows only for the pattern rule and the sheet button only for the sample
    // sheet; the call after it sets the initial state.
    const auto showRule = [this] {
        const auto by = GroupBy(groupBy_->currentData().toInt());
        pattern_->setVisible(by == GroupBy::pattern);
        sheetButton_->setVisible(by == GroupBy::sampleSheet);
    };
    showRule();
    // Choosing the sample sheet before any sheet is chosen opens the file dialog instead of
    // recomputing; chooseSampleSheet then recomputes or falls back to descriptions.
    connect(groupBy_, &QComboBox::currentIndexChanged, this, [this, showRule] {
        showRule();
        if (GroupBy(groupBy_->currentData().toInt()) == GroupBy::sampleSheet &&
            sheetPath_.isEmpty())
            chooseSampleSheet();
        else
            recompute();
    });
    // editingFinished rather than every keystroke, so a pattern is tried once per edit instead of
    // on each partial expression.
    connect(pattern_, &QLineEdit::editingFinished, this, &ExperimentsWindow::recompute);
    connect(sheetButton_, &QPushButton::clicked, this, &ExperimentsWindow::chooseSampleSheet);
    connect(control_, &QComboBox::currentIndexChanged, this, &ExperimentsWindow::recompute);
    connect(normalisation_, &QComboBox::currentIndexChanged, this, &ExperimentsWindow::recompute);
    // The curve display only redraws the transient charts from the current result; it does not
    // start a new computation.
    connect(curvesShown_, &QComboBox::currentIndexChanged, this, &ExperimentsWindow::showCurves);
    return bar;
}

QWidget* ExperimentsWindow::buildStatisticsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The model is parented to the window, so it lives as long as the window; the view shows it
    // with whole-row selection.
    model_ = new ExperimentStatisticsModel(this);
    table_ = new QTableView;
    table_->setObjectName("tvStatistics");
    table_->setAccessibleName("Statistics");
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    layout->addWidget(table_, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* copy =
        button("&Copy", "btCopy", "The selected rows (or all) as tab-separated text");
    QPushButton* csv = button("Export &CSV…", "btExportCsv");
    QPushButton* workbook = button("Export &Workbook…", "btExportWorkbook",
                                   "An Excel workbook with the values and a sheet Statistics");
    QPushButton* report =
        button("&Report…", "btReport", "A PDF of the statistics, the charts and the measurements");
    connect(copy, &QPushButton::clicked, this, &ExperimentsWindow::copyTable);
    connect(csv, &QPushButton::clicked, this, &ExperimentsWindow::exportCsv);
    connect(workbook, &QPushButton::clicked, this, &ExperimentsWindow::exportWorkbook);
    connect(report, &QPushButton::clicked, this, &ExperimentsWindow::writeReport);
    buttons->addWidget(copy);
    buttons->addWidget(csv);
    buttons->addWidget(workbook);
    buttons->addWidget(report);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

// Each view starts with an empty QChart until setChart replaces it, and views_ is indexed by the
// Chart value. Only the time-axis charts, transients and differences, can be zoomed. `above`, when
// given, is put before the save button with a mnemonic caption.
QWidget* ExperimentsWindow::chartPage(Chart chart, const QString& name, QWidget* above) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* view = new ZoomChartView(new QChart);
    view->setObjectName("chart" + QString(name).remove(' '));
    view->setAccessibleName(name);
    view->setZoomable(chart == Chart::transients || chart == Chart::differences);
    views_[int(chart)] = view;
    auto* row = new QHBoxLayout;
    if (above) {
        row->addWidget(caption("P&arameter:", above));
        row->addWidget(above);
    }
    row->addStretch();
    QPushButton* save = button("Save &Picture…", qPrintable("btSave" + QString(name).remove(' ')),
                               "Saves the chart as a PNG or SVG picture");
    save->setAccessibleName("Save Picture of " + name);
    // The chart is captured by value, so each page's button saves its own view.
    connect(save, &QPushButton::clicked, this, [this, chart] { savePicture(chart); });
    row->addWidget(save);
    layout->addLayout(row);
    layout->addWidget(view, 1);
    return page;
}

ZoomChartView* ExperimentsWindow::chartView(Chart chart) const {
    return views_[int(chart)];
}

// While filling_ is set, the group-by change and the items added do not recompute; one recompute
// follows at the end. Index 0 of the group-by list is the logbook and 1 the description.
void ExperimentsWindow::takeSet(std::shared_ptr<const TMeasurementSet> set) {
    set_ = std::move(set);
    filling_ = true;
    // Groups from the logbook when it gives some, else from the description.
    const bool logbookGroups =
        std::any_of(set_->measurements().begin(), set_->measurements().end(),
                    [](const TMeasurement& m) { return m.group.has_value(); });
    groupBy_->setCurrentIndex(logbookGroups ? 0 : 1);
    parameters_->clear();
    // Every parameter with a value starts checked, and each item keeps the set's parameter index
    // under Qt::UserRole for request.
    for (size_t p : parametersWithValues(*set_)) {
        auto* item = new QListWidgetItem(text(set_->parameters()[p].name), parameters_);
        item->setData(Qt::UserRole, qulonglong(p));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    filling_ = false;
    recompute();
}

// Clearing busy and emitting computed() here mark the load as finished even though there is
// nothing to show.
void ExperimentsWindow::loadFailed(const QString& why) {
    busy_ = false;
    busyLabel_->clear();
    summary_->setText("The measurements could not be read: " + why);
    MessageBox::error(this, "The measurements could not be read: " + why);
    emit computed();
}

// The request is a copy of the widgets' state, taken on the window's thread, so the worker never
// reads a widget.
ExperimentRequest ExperimentsWindow::request() const {
    ExperimentRequest request;
    request.set = set_;
    request.groupBy = GroupBy(groupBy_->currentData().toInt());
    request.pattern = pattern_->text().toStdString();
    request.sheetPath = localPath(sheetPath_);
    // Index 0 of the control list is "No control"; any other choice is passed by its group name,
    // not its position.
    if (control_->currentIndex() > 0) request.control = control_->currentText().toStdString();
    for (int i = 0; i < parameters_->count(); ++i)
        if (parameters_->item(i)->checkState() == Qt::Checked)
            request.parameters.push_back(parameters_->item(i)->data(Qt::UserRole).toULongLong());
    request.normalisation = TNormalisation(normalisation_->currentData().toInt());
    return request;
}

// Every request gets a newer generation, so only the last one posted is shown.
void ExperimentsWindow::recompute() {
    if (filling_ || !set_) return;
    // A pattern is only tried once there is one.
    if (GroupBy(groupBy_->currentData().toInt()) == GroupBy::pattern && pattern_->text().isEmpty())
        return;
    const unsigned generation = ++generation_;
    busy_ = true;
    busyLabel_->setText("Computing…");
    worker_.post([this, job = request(), generation] {
        // The result travels in a shared pointer into the queued call and is moved out there.
        auto result = std::make_shared<ExperimentResult>(runExperiment(job));
        QMetaObject::invokeMethod(
            this, [this, result, generation] { showResult(std::move(*result), generation); },
            Qt::QueuedConnection);
    });
}

void ExperimentsWindow::showResult(ExperimentResult result, unsigned generation) {
    // A failed run leaves the previous result_ and its charts in place and only reports the error.
    if (generation != generation_) return;  // the choices changed since
    busy_ = false;
    busyLabel_->clear();
    if (!result.error.empty()) {
        summary_->setText(text(result.error));
        MessageBox::warning(this, text(result.error));
        emit computed();
        return;
    }
    result_ = std::move(result);
    // The lists are refilled from the new groups and parameters before the table and charts are
    // drawn from them.
    fillControls();
    model_->setTable(result_->table);
    table_->resizeColumnsToContents();

    const TGrouping& grouping = result_->grouping;
    QString summary = QString("%1 measurements in %2 groups")
                          .arg(set_->measurements().size())
                          .arg(grouping.groups.size());
    // Measurements without a group are counted and named by the row they are listed under.
    if (grouping.ungrouped > 0)
        summary +=
            QString("; %1 without a group, listed as %2").arg(grouping.ungrouped).arg(kNoGroupName);
    if (!result_->remark.empty()) summary += "; " + text(result_->remark);
    const auto& skipped = result_->curves.skipped;
    if (!skipped.empty()) {
        // Named, so that a missing curve is never a silent loss: the first one and why.
        const TMeasurement& first = set_->measurements()[skipped.front().measurement];
        summary += QString("; %1 transients left out of the curves (value %2: %3)")
                       .arg(skipped.size())
                       .arg(first.index)
                       .arg(text(skipped.front().why));
    }
    summary_->setText(summary);

    showBoxPlot();
    // The radar needs a control; without one setChart puts up a blank chart titled "Choose a
    // control group to compare with".
    setChart(Chart::radar,
             result_->control ? radarChart(result_->table, *result_->control) : nullptr);
    showCurves();
    emit computed();
}

// The control and box plot lists follow the groups and parameters of the result, keeping what
// was chosen where it still exists.
void ExperimentsWindow::fillControls() {
    // filling_ keeps the clear and addItem calls from running recompute or showBoxPlot. A previous
    // choice is found again by text; when it is gone, findText gives −1 and max selects index 0.
    filling_ = true;
    const QString control = control_->currentIndex() > 0 ? control_->currentText() : QString();
    control_->clear();
    control_->addItem("No control");
    for (const std::string& group : result_->grouping.groups)
        control_->addItem(text(group));
    control_->setCurrentIndex(std::max(0, control_->findText(control)));

    const QString parameter = boxParameter_->currentText();
    boxParameter_->clear();
    for (const TParameterStatistics& p : result_->table)
        boxParameter_->addItem(text(p.parameter));
    boxParameter_->setCurrentIndex(std::max(0, boxParameter_->findText(parameter)));
    filling_ = false;
}

// The parameter list is filled from the table, so index k matches table[k] and samples[k]. An
// empty list gives −1 and a blank chart titled "Choose a parameter".
void ExperimentsWindow::showBoxPlot() {
    if (filling_ || !result_) return;
    const int k = boxParameter_->currentIndex();
    setChart(Chart::boxPlot,
             k >= 0 && size_t(k) < result_->samples.size()
                 ? boxPlotChart(result_->table[size_t(k)].parameter, result_->samples[size_t(k)])
                 : nullptr);
}

// Both charts are rebuilt from the same curves; only the transient chart depends on the curve
// display chosen.
void ExperimentsWindow::showCurves() {
    if (!result_) return;
    const auto shown = TransientCurves(curvesShown_->currentData().toInt());
    setChart(Chart::transients, transientChart(result_->curves, *set_, shown));
    setChart(Chart::differences, differenceChart(result_->curves));
}

// QChartView releases ownership of the chart it replaces, so the old one is deleted only after the
// view holds the new one. The accessible description is rebuilt from the chart now shown.
void ExperimentsWindow::setChart(Chart chart, QChart* built) {
    ZoomChartView* view = views_[int(chart)];
    if (!built) {
        built = new QChart;
        built->setTitle(chart == Chart::radar ? "Choose a control group to compare with"
                                              : "Choose a parameter");
    }
    QChart* old = view->chart();
    view->setChart(built);
    delete old;
    view->setAccessibleDescription(chartDescription(built));
}

// With no selection the model copies every row; selected cells are reduced to their rows.
void ExperimentsWindow::copyTable() {
    QApplication::clipboard()->setText(
        model_->tabSeparatedText(table_->selectionModel()->selectedIndexes()));
    statusBar()->showMessage("The table is copied as tab-separated text", 5000);
}

// The CSV writer runs inside replaceFile's stream callback, and the status message follows only
// once it has returned, all within runGuarded.
void ExperimentsWindow::exportCsv() {
    if (!result_) return;
    const QString path =
        chooseFileToWrite(this, {"Export Statistics", "", "CSV table (*.csv)", "csv"}, kTableFiles);
    if (path.isEmpty()) return;
    runGuarded(this, [&] {
        ko::replaceFile(localPath(path),
                        [&](ko::TStream& stream) { writeStatisticsCsv(stream, result_->table); });
        statusBar()->showMessage("Statistics written to " + path, 5000);
    });
}

// The workbook gets a sheet of the measurements with their groups and one of the statistics,
// written in one writeWorkbook call.
void ExperimentsWindow::exportWorkbook() {
    if (!result_) return;
    const QString path = chooseFileToWrite(
        this, {"Export Workbook", "", "Excel workbook (*.xlsx)", "xlsx"}, kTableFiles);
    if (path.isEmpty()) return;
    runGuarded(this, [&] {
        writeWorkbook(localPath(path), [&](TWorkbook& book) {
            writeMeasurementsSheet(book, *set_, result_->grouping);
            writeStatisticsSheet(book, result_->table);
        });
        statusBar()->showMessage("Workbook written to " + path, 5000);
    });
}

// The report of what the window shows: its grouping, control, parameters and curves.
void ExperimentsWindow::writeReport() {
    // The parameters and control come from the current choices through request(), the grouping,
    // statistics, curves and curve note from the last result shown.
    if (!set_ || !result_ || !result_->error.empty()) return;
    const QString path =
        chooseFileToWrite(this, {"Report", "", "PDF document (*.pdf)", "pdf"}, kReportFiles);
    if (path.isEmpty()) return;
    const ExperimentRequest asked = request();
    verdimet::TExperimentReport report =
        verdimet::reportBasis(*set_, {windowTitle().toStdString()});
    report.grouping = result_->grouping;
    report.parameters = asked.parameters;
    report.control = asked.control;
    report.statistics = result_->table;
    report.curves = result_->curves;
    report.curvesNote = result_->remark;
    QString error;
    bool written = false;
    {
        // The busy cursor is scoped to the writing, so the normal cursor is back before any error
        // box opens; the leading :: calls the free writeReport, not this member.
        const BusyCursor busy;
        written = ::writeReport(report, path, &error);
    }
    if (!written)
        MessageBox::error(this, error);
    else
        statusBar()->showMessage("Report written to " + path, 5000);
}

// The dialog opens in the folder of the sheet chosen before, if any.
void ExperimentsWindow::chooseSampleSheet() {
    const QString path = FileDialogs::current().openFile(
        this,
        {"Open Sample Sheet", QFileInfo(sheetPath_).path(), "CSV sample sheet (*.csv)", "csv"});
    if (path.isEmpty()) {
        // Setting index 1 triggers the group-by handler, which recomputes with description groups.
        // With a sheet already chosen a cancel changes nothing.
        if (sheetPath_.isEmpty()) groupBy_->setCurrentIndex(1);  // no sheet: back to descriptions
        return;
    }
    sheetPath_ = path;
    sheetButton_->setToolTip(path);
    recompute();
}

// The chart is saved as PNG or SVG according to the filter chosen, through the view's savePicture
// inside runGuarded.
void ExperimentsWindow::savePicture(Chart chart) {
    const QString path = chooseFileToWrite(
        this, {"Save Picture", "", "PNG picture (*.png);;SVG picture (*.svg)", "png"},
        kPictureFiles);
    if (path.isEmpty()) return;
    runGuarded(this, [&] { views_[int(chart)]->savePicture(path); });
}
