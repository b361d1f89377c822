// The Experiments window offscreen: opened on measurements of two groups and on the Logbook
// window's rows, a control chosen, the p column filled, charts saved as PNG and SVG, the table
// copied and exported.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <limits>

#include "data/formula_list.h"
#include "data/records.h"
#include "foundation/settings.h"
#include "gui_support/logbooks.h"
#include "gui_support/record_views.h"
#include "gui_support/widget_test_support.h"
#include "sim/image_generator.h"
#include "sim/protocol_library.h"
#include "views/charts/zoom_chart_view.h"
#include "views/experiment_fixtures.h"
#include "views/experiments/experiment_statistics_model.h"
#include "views/experiments/experiments_window.h"
#include "views/logbook/logbook_model.h"
#include "views/logbook/logbook_window.h"

using namespace verdimet;

namespace {

// Waits up to 30 s for the worker to finish and leave a result. It returns false on a timeout, so
// each caller wraps it in QVERIFY.
bool computed(ExperimentsWindow& window) {
    return QTest::qWaitFor([&] { return !window.busy() && window.result(); }, 30000);
}

// Scans the statistics rows in order for one whose column 0 is the parameter and whose column 1 is
// the group. It returns -1 when no row matches.
int rowOf(const ExperimentStatisticsModel& model, const QString& parameter, const QString& group) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 0).data().toString() == parameter &&
            model.index(row, 1).data().toString() == group)
            return row;
    return -1;
}

}  // namespace

class ExperimentsWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // Clears the record of shown messages before each test, so that the shownTexts() checks count
    // only that test's messages.
    void init() { MessageBox::clearHistory(); }

    void comparesTwoGroupsWithTheControlAndSavesCharts() {
        ExperimentsWindow window(gui_test::twoGroupsOfLeaves(), "Experiments - test");
        window.show();
        QVERIFY(computed(window));
        // Described leaves: grouped by their description; the one without is listed as such.
        QCOMPARE(window.groupByBox()->currentText(), QString("Description"));
        QCOMPARE(window.controlBox()->count(), 3);  // no control, control, drought
        QVERIFY(window.summaryLabel()->text().contains("1 without a group"));
        ExperimentStatisticsModel& model = *window.statisticsModel();
        QCOMPARE(model.headerData(ExperimentStatisticsModel::pColumn, Qt::Horizontal).toString(),
                 QString("p"));
        const int drought = rowOf(model, "Fv/Fm", "drought");
        QVERIFY(drought >= 0);
        // With no control chosen, the drought row has an empty p cell.
        QVERIFY(
            model.index(drought, ExperimentStatisticsModel::pColumn).data().toString().isEmpty());

        window.controlBox()->setCurrentText("control");
        // Choosing the control starts the computation straight away, so busy() is already true
        // before the wait.
        QVERIFY(window.busy());  // computed on the worker
        QVERIFY(computed(window));
        // control holds the index of the chosen group; "control" is the first group, index 0.
        QCOMPARE(*window.result()->control, size_t(0));
        const double p = model.index(drought, ExperimentStatisticsModel::pColumn).data().toDouble();
        // In the fixture, drought differs strongly from control, so p falls below 0.001. On
        // failure, the message prints the value.
        QVERIFY2(p > 0 && p < 0.001, qPrintable(QString::number(p)));
        // The Holm-adjusted column is filled as soon as there is a p value.
        QVERIFY(!model.index(drought, ExperimentStatisticsModel::pHolmColumn)
                     .data()
                     .toString()
                     .isEmpty());
        // The row of values without a group gets no p, even with a control chosen.
        QVERIFY(model.index(rowOf(model, "Fv/Fm", kNoGroupName), ExperimentStatisticsModel::pColumn)
                    .data()
                    .toString()
                    .isEmpty());

        // Every chart has something to show; the radar and the differences know the control.
        for (auto chart :
             {ExperimentsWindow::Chart::boxPlot, ExperimentsWindow::Chart::radar,
              ExperimentsWindow::Chart::transients, ExperimentsWindow::Chart::differences})
            QVERIFY(!window.chartView(chart)->chart()->series().isEmpty());
        QVERIFY(window.chartView(ExperimentsWindow::Chart::differences)
                    ->accessibleDescription()
                    .contains("drought"));

        QTemporaryDir dir;
        auto& dialogs = gui_test::installQueuedDialogs();
        // The queued answers feed the two save dialogs in click order: the box plot is saved to
        // the .png path and the radar to the .svg path.
        dialogs.answers = {dir.filePath("box.png"), dir.filePath("radar.svg")};
        window.findChild<QPushButton*>("btSaveBoxPlot")->click();
        window.findChild<QPushButton*>("btSaveRadar")->click();
        QVERIFY(QImage(dir.filePath("box.png")).width() > 100);
        QFile svg(dir.filePath("radar.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray content = svg.readAll();
        QVERIFY(content.contains("<svg"));
        // The SVG carries the group names as text, so the control's name is found in it.
        QVERIFY(content.contains("control"));
        // Nothing in the comparing or the saving showed a message.
        QVERIFY(gui_test::shownTexts().isEmpty());
    }

    void copiesAndExportsTheTable() {
        ExperimentsWindow window(gui_test::twoGroupsOfLeaves(), "Experiments - test");
        QVERIFY(computed(window));
        window.findChild<QPushButton*>("btCopy")->click();
        const QString copied = QApplication::clipboard()->text();
        // The copy is tab-separated text that starts with the header; the count below expects one
        // newline for the header and one for each model row.
        QVERIFY(copied.startsWith("Parameter\tGroup\t"));
        QCOMPARE(copied.count('\n'), 1 + window.statisticsModel()->rowCount());

        QTemporaryDir dir;
        auto& dialogs = gui_test::installQueuedDialogs();
        dialogs.answers = {dir.filePath("stats.csv")};
        window.findChild<QPushButton*>("btExportCsv")->click();
        QFile csv(dir.filePath("stats.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        // The CSV puts the group before the parameter, in lower-case names, and adds n and missing
        // counts. The first data row is control's Fv/Fm, with 5 values and none missing.
        QVERIFY(lines[0].startsWith("group,parameter,n,missing,mean,sd"));
        QVERIFY(lines[1].startsWith("control,Fv/Fm,5,0,"));

        // The workbook: an Excel file (a zip) holding both sheets.
        dialogs.answers = {dir.filePath("stats.xlsx")};
        window.findChild<QPushButton*>("btExportWorkbook")->click();
        QFile book(dir.filePath("stats.xlsx"));
        QVERIFY(book.open(QIODevice::ReadOnly));
        const QByteArray zip = book.readAll();
        // An xlsx file is a zip archive, which begins with "PK"; the sheet2 entry shows that the
        // second sheet was written.
        QVERIFY(zip.startsWith("PK"));
        QVERIFY(zip.contains("worksheets/sheet2.xml"));

        // The report of what the window shows: a PDF (its texts are checked by the report's test).
        dialogs.answers = {dir.filePath("report.pdf")};
        window.findChild<QPushButton*>("btReport")->click();
        QFile pdf(dir.filePath("report.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // "%PDF-" is the header every PDF file starts with.
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(gui_test::shownTexts().isEmpty());
    }

    // Fewer parameters: the table and the box plot's list follow; a broken pattern says why.
    void choicesRecomputeAndABrokenPatternIsSaid() {
        ExperimentsWindow window(gui_test::twoGroupsOfLeaves(), "Experiments - test");
        QVERIFY(computed(window));
        // At the start there are three parameters in the box plot's list.
        QCOMPARE(window.boxPlotParameterBox()->count(), 3);
        // Unticking a parameter in the list starts a new computation, which the next line waits
        // for.
        window.parameterList()->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(computed(window));
        QCOMPARE(window.boxPlotParameterBox()->count(), 2);
        // That leaves two parameters, each with a row for the three groups: control, drought and
        // the leaves without a group.
        QCOMPARE(window.statisticsModel()->rowCount(), 2 * 3);

        window.groupByBox()->setCurrentText("Description pattern");
        window.patternEdit()->setText("(unclosed");
        // setText does not emit editingFinished, so it is emitted here to make the window apply
        // the pattern.
        emit window.patternEdit()->editingFinished();
        QVERIFY(QTest::qWaitFor([&] { return !window.busy(); }, 30000));
        // The pattern cannot be used, so exactly one message is shown, and it quotes the pattern.
        QCOMPARE(gui_test::shownTexts().size(), 1);
        QVERIFY(gui_test::shownTexts()[0].contains("(unclosed"));
    }

    // What a screen reader meets has a name, and every control an object name for tests.
    void everyControlHasAName() {
        ExperimentsWindow window(gui_test::twoGroupsOfLeaves(), "Experiments - test");
        QVERIFY(computed(window));
        // The window's named controls are the buttons, combo boxes, lists, tables, tab widgets and
        // chart views; any other widget is skipped.
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            const bool control =
                qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                qobject_cast<QListWidget*>(widget) || qobject_cast<QTableView*>(widget) ||
                qobject_cast<QTabWidget*>(widget) || qobject_cast<QChartView*>(widget);
            // A widget without a parent is a top-level window and is skipped.
            if (!control || widget->parent() == nullptr) continue;
            // The parts Qt makes of its own: a tab bar's arrows, a table's corner button.
            if (qobject_cast<QTabBar*>(widget->parentWidget()) ||
                qobject_cast<QAbstractItemView*>(widget->parentWidget()))
                continue;
            // A failure names the widget's class, or its accessible name when only the object name
            // is missing.
            QVERIFY2(!widget->accessibleName().isEmpty(), widget->metaObject()->className());
            QVERIFY2(!widget->objectName().isEmpty(), qPrintable(widget->accessibleName()));
        }
    }

    // A transient that cannot be normalised is left out of the curves, and the window says
    // which and why.
    void aCurveLeftOutIsNamed() {
        TMeasurementSet set = gui_test::twoGroupsOfLeaves();
        // A NaN Fm makes the third measurement's transient impossible to normalise. The summary
        // refers to it as value 3, counting from one.
        set.measurements()[2].levels.fm = std::numeric_limits<double>::quiet_NaN();
        ExperimentsWindow window(std::move(set), "Experiments - test");
        QVERIFY(computed(window));
        QVERIFY2(
            window.summaryLabel()->text().contains("1 transients left out of the curves (value 3:"),
            qPrintable(window.summaryLabel()->text()));
    }

    // From a document's record view: its protocol measurements with their own curves.
    void opensOnARecordView() {
        TData data(findConfigFolder(""));
        sim::TProtocolLibrary library;
        library.load(sim::findConfigFolder("") + "/protocols");
        sim::TImageGenerator generator(library.protocols(), 5);
        sim::TBytes image;
        for (int leaf = 0; leaf < 4; ++leaf)
            generator.appendMeasurement(image, sim::TMeasurementKind::protocol,
                                        library.find("OJIP"));
        auto view = gui_test::openRecordView(data, createRecordForFormat(14, image, nullptr).get());
        QVERIFY(view);
        view->setCaption("leaves.dat");
        view->setPageCaption("leaves.dat");
        // forView returns null when it cannot open a window; the title is built from the view's
        // caption.
        std::unique_ptr<ExperimentsWindow> window(ExperimentsWindow::forView(*view));
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Experiments - leaves.dat"));
        QVERIFY(computed(*window));
        // Every value the view's walk holds gets a group entry.
        QCOMPARE(window->result()->grouping.groupOf.size(), view->walk().values().size());
        // These values are given no groups, so they fall in the no-group row.
        QVERIFY(rowOf(*window->statisticsModel(), "Fv/Fm", kNoGroupName) >= 0);
        size_t curves = 0;
        for (const TGroupCurves& group : window->result()->curves.groups)
            curves += group.members.size();
        // The curves of every group together come to one curve per generated leaf.
        QCOMPARE(curves, size_t(4));
    }

    // The Logbook window's button opens the window on every row the filter shows, grouped by
    // the logbook's groups.
    void opensFromTheLogbookWindow() {
        QTemporaryDir dir;
        const QString path = gui_test::sampleLogbook(dir.path());
        QVERIFY(!path.isEmpty());
        ko::TMemorySettings settings;
        LogbookWindow logbook(path, settings);
        // The logbook reads its file in the background. The wait lasts until reading has stopped
        // and count() holds a value, which the comparison below dereferences.
        QTRY_VERIFY_WITH_TIMEOUT(!logbook.model()->reading() && logbook.model()->count(), 20000);
        auto* button = logbook.findChild<QWidget*>("btExperiments");
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QString("Experiments…"));
        // The action that the btExperiments button carries is triggered. The window it opens is a
        // child of the logbook, which is how findChild finds it.
        logbook.action("acExperiments")->trigger();
        auto* window = logbook.findChild<ExperimentsWindow*>();
        QVERIFY(window);
        QVERIFY(computed(*window));
        QCOMPARE(window->groupByBox()->currentText(), QString("Logbook group"));
        // The grouping has one entry for each row the filter shows.
        QCOMPARE(int64_t(window->result()->grouping.groupOf.size()), *logbook.model()->count());
        std::vector<std::string> groups = window->result()->grouping.groups;
        // The sample logbook's three groups, listed in this order.
        QCOMPARE(groups, (std::vector<std::string>{"control", "drought", "shade"}));
        window->close();
    }
};

VERDIMET_REGISTER_TEST(ExperimentsWindowTest)
#include "experiments_window_test.moc"
