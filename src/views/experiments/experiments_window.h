// The Experiments window: measurements of a document or of a logbook selection in groups, the
// statistics of the chosen parameters against a control group, and their charts. Group by the
// logbook's group, the description, a pattern in it or a sample sheet; measurements with no
// group are listed as "(none)". Pages: the statistics table (copies as tab-separated text,
// exports as CSV), a box plot per parameter, a radar relative to the control's mean, the
// normalised transients and their difference curves against the control; every chart saves as
// PNG and SVG. Reading and computing run on a worker thread: the window never waits for them.
//
//     auto* window = new ExperimentsWindow(std::move(set), "Experiments - leaves.dat", this);
//     window->setAttribute(Qt::WA_DeleteOnClose);
//     window->show();
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/measurements.h"
#include "views/experiments/experiment_job.h"
#include "views/experiments/latest_job_worker.h"

class ExperimentStatisticsModel;
class QChart;
class TDataForm;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTabWidget;
class ZoomChartView;

class ExperimentsWindow : public QMainWindow {
    Q_OBJECT
  public:
    // Reads the measurements on the worker thread (a large logbook selection); a loader that
    // raises leaves the window empty, saying why.
    using Loader = std::function<verdimet::TMeasurementSet()>;
    ExperimentsWindow(Loader load, const QString& title, QWidget* parent = nullptr);
    ExperimentsWindow(verdimet::TMeasurementSet set, const QString& title,
                      QWidget* parent = nullptr);
    ~ExperimentsWindow() override;

    // The window on the measurements of a document's record view; null for a view of the
    // oldest generation, whose Ft and QY readings make no experiment.
    static ExperimentsWindow* forView(TDataForm& view, QWidget* parent = nullptr);

    enum class Chart { boxPlot, radar, transients, differences };

    // For tests and screen readers.
    bool busy() const { return busy_; }
    const ExperimentResult* result() const { return result_ ? &*result_ : nullptr; }
    ExperimentStatisticsModel* statisticsModel() const { return model_; }
    QTabWidget* pages() const { return pages_; }
    ZoomChartView* chartView(Chart chart) const;
    QComboBox* groupByBox() const { return groupBy_; }
    QComboBox* controlBox() const { return control_; }
    QComboBox* normalisationBox() const { return normalisation_; }
    QComboBox* boxPlotParameterBox() const { return boxParameter_; }
    QListWidget* parameterList() const { return parameters_; }
    QLineEdit* patternEdit() const { return pattern_; }
    QLabel* summaryLabel() const { return summary_; }

  public slots:
    void copyTable();
    void exportCsv();
    void exportWorkbook();
    void writeReport();
    void chooseSampleSheet();

  signals:
    // A result is shown (or its failure said).
    void computed();

  private:
    void build();
    QWidget* buildControls();
    QWidget* buildStatisticsPage();
    QWidget* chartPage(Chart chart, const QString& name, QWidget* above = nullptr);
    void takeSet(std::shared_ptr<const verdimet::TMeasurementSet> set);
    void loadFailed(const QString& why);
    void recompute();
    void showResult(ExperimentResult result, unsigned generation);
    void fillControls();
    void showBoxPlot();
    void showCurves();
    void setChart(Chart chart, QChart* built);
    void savePicture(Chart chart);
    ExperimentRequest request() const;

    std::shared_ptr<const verdimet::TMeasurementSet> set_;
    std::optional<ExperimentResult> result_;
    unsigned generation_ = 0;
    bool busy_ = true;
    bool filling_ = false;  // the controls are being filled: no recomputation for each change
    QString sheetPath_;

    QComboBox* groupBy_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QPushButton* sheetButton_ = nullptr;
    QComboBox* control_ = nullptr;
    QComboBox* normalisation_ = nullptr;
    QComboBox* curvesShown_ = nullptr;
    QListWidget* parameters_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QTableView* table_ = nullptr;
    ExperimentStatisticsModel* model_ = nullptr;
    QComboBox* boxParameter_ = nullptr;
    ZoomChartView* views_[4] = {};
    QLabel* summary_ = nullptr;
    QLabel* busyLabel_ = nullptr;
    // Last: it is stopped (and its running job waited for) before the widgets go.
    LatestJobWorker worker_;
};
