// The graph pages: charts built when their page is first shown, the palette, the legend's
// switches, the time axis, renamed entries.
#include <QCheckBox>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include "data/formula_list.h"
#include "data/general_settings.h"
#include "data/record_walk.h"
#include "data/records.h"
#include "gui_support/record_views.h"
#include "gui_support/widget_test_support.h"
#include "sim/image_generator.h"
#include "sim/protocol_library.h"
#include "views/graphs/graph_frame.h"
#include "views/graphs/graph_page.h"
#include "views/record/qt_canvas.h"
#include "views/record/record_grid.h"
#include "views/record/record_model.h"
#include "views/record/record_view.h"

using namespace verdimet;

namespace {

// A record of `count` measurements of the protocol, one leaf each.
ko::TRef<TVmData> leaves(const char* protocol, int count) {
    sim::TProtocolLibrary library;
    library.load(sim::findConfigFolder("") + "/protocols");
    sim::TImageGenerator generator(library.protocols(), 11);
    sim::TBytes image;
    for (int leaf = 0; leaf < count; ++leaf)
        generator.appendMeasurement(image, sim::TMeasurementKind::protocol, library.find(protocol));
    return createRecordForFormat(14, image, nullptr);
}

TFrameGraf* showPage(TVerdimetForm10a& view, size_t page) {
    view.pages()->setCurrentWidget(view.graphPages().at(page));
    return view.graphPages()[page]->frame();
}

}  // namespace

class GraphFrameTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { data = std::make_unique<TData>(findConfigFolder("")); }
    void init() {
        settingsInForce().read(ko::TMemorySettings());  // the defaults
    }

    // No chart exists before its page is shown; then the measured points, in order, on a
    // logarithmic axis in milliseconds.
    void anOjipValueGetsItsPageOnALogarithmicAxis() {
        auto opened = gui_test::openRecordView(*data, leaves("OJIP", 1).get());
        TVerdimetForm10a& view = *opened;
        QCOMPARE(view.graphPages().size(), size_t(1));
        QVERIFY(!view.graphPages()[0]->frame());
        TFrameGraf* frame = showPage(view, 0);
        QVERIFY(frame);
        QCOMPARE(frame->axisKind(), QString("logarithmic"));
        auto& value = dynamic_cast<TMeasureValue&>(*view.walk().values()[0]);
        const QList<QPointF> points = frame->series(0)->points();
        QVERIFY(value.samples.size() > 100);
        QCOMPARE(points.size(), qsizetype(value.samples.size()));
        for (size_t i = 0; i < value.samples.size(); ++i)
            QCOMPARE(points[qsizetype(i)], QPointF(value.times[i] / 1000.0, value.samples[i]));
        QVERIFY(frame->chartView()->accessibleDescription().contains(
            QString("%1 points").arg(points.size())));

        frame->findChild<QCheckBox*>("cbLogarithmic")->setChecked(false);
        QCOMPARE(frame->axisKind(), QString("linear"));
    }

    // "Single": every transient on one page, coloured in palette order; the 22nd series takes
    // the first colour again.
    void singlePutsEveryTransientOnOnePage() {
        settingsInForce().singleGraph = true;
        auto opened = gui_test::openRecordView(*data, leaves("OJIP", 22).get());
        TVerdimetForm10a& view = *opened;
        QCOMPARE(view.graphPages().size(), size_t(1));
        QCOMPARE(view.pages()->count(), 3);
        TFrameGraf* frame = showPage(view, 0);
        QCOMPARE(frame->seriesCount(), 22);
        for (int n = 0; n < 22; ++n)
            QCOMPARE(frame->series(n)->color(), QtCanvas::toQColor(seriesColor(n % 21)));
        QCOMPARE(frame->series(21)->color(), frame->series(0)->color());
        QCOMPARE(frame->series(0)->color(), QColor(0, 0, 255));
    }

    // Unticking an entry hides exactly its series; "On/Off" switches every entry, its state
    // shared by every frame of the program.
    void legendSwitchesShowAndHideSeries() {
        settingsInForce().singleGraph = true;
        auto firstView = gui_test::openRecordView(*data, leaves("OJIP", 3).get());
        TVerdimetForm10a& first = *firstView;
        auto secondView = gui_test::openRecordView(*data, leaves("OJIP", 2).get());
        TVerdimetForm10a& second = *secondView;
        TFrameGraf* a = showPage(first, 0);
        TFrameGraf* b = showPage(second, 0);
        a->legendBox(1)->setChecked(false);
        QCOMPARE(a->series(0)->isVisible(), true);
        QCOMPARE(a->series(1)->isVisible(), false);
        QCOMPARE(a->series(2)->isVisible(), true);
        QCOMPARE(a->legendBox(1)->accessibleName(), a->legendBox(1)->text());
        a->legendBox(1)->setChecked(true);

        while (!data->viewState().takeAllSeriesOn()) {  // the next press hides
        }
        a->findChild<QToolButton*>("SpeedButton1")->click();  // hides a's series
        for (int n = 0; n < 3; ++n)
            QVERIFY(!a->series(n)->isVisible());
        b->findChild<QToolButton*>("SpeedButton1")->click();  // shows b's (already shown)
        QVERIFY(b->series(0)->isVisible() && b->series(1)->isVisible());
        b->findChild<QToolButton*>("SpeedButton1")->click();  // and the next press hides
        QVERIFY(!b->series(0)->isVisible());
    }

    // An edited description renames the legend entry, before and after the chart is built.
    void anEditedDescriptionRenamesTheEntry() {
        auto opened = gui_test::openRecordView(*data, leaves("OJIP", 2).get());
        TVerdimetForm10a& view = *opened;
        RecordModel& model = *view.model();
        const int row = model.rowOf(RecordModel::lineDescription);
        QVERIFY(model.setData(model.index(row, 0), "pea, shade", Qt::EditRole));
        TFrameGraf* frame = showPage(view, 0);
        const QString first =
            QString::fromStdString(timeText(view.walk().values()[0]->time)) + " OJIP - ";
        QCOMPARE(frame->legendBox(0)->text(), first + "pea, shade");
        QVERIFY(model.setData(model.index(row, 0), "pea, sun", Qt::EditRole));
        QCOMPARE(frame->legendBox(0)->text(), first + "pea, sun");
        // Without a description the entry is the value's time and protocol.
        QCOMPARE(showPage(view, 1)->legendBox(0)->text(),
                 QString::fromStdString(timeText(view.walk().values()[1]->time)) + " OJIP");
    }

    // The legend panel widens for its widest entry (a time stamp fits whole), up to twice its
    // usual width; what is cut at the edge is whole in the tool tip.
    void theLegendFitsItsEntries() {
        auto opened = gui_test::openRecordView(*data, leaves("OJIP", 1).get());
        TVerdimetForm10a& view = *opened;
        TFrameGraf* frame = showPage(view, 0);
        auto* panel = frame->findChild<QWidget*>("Panel1");
        auto fits = [&] {
            return frame->legendBox(0)->parentWidget()->sizeHint().width() < panel->width();
        };
        QVERIFY(fits());
        QVERIFY(panel->width() >= 155);

        RecordModel& model = *view.model();
        const QString longText(80, 'x');
        QVERIFY(model.setData(model.index(model.rowOf(RecordModel::lineDescription), 0), longText,
                              Qt::EditRole));
        QCOMPARE(panel->width(), 2 * 155);
        // The whole entry: the time, the protocol and the long description.
        QVERIFY(frame->legendBox(0)->toolTip().endsWith(" OJIP - " + longText));
    }

    void doubleClickOnTheGridOrTheChartSwitchesPages() {
        auto opened = gui_test::openRecordView(*data, leaves("OJIP", 2).get());
        TVerdimetForm10a& view = *opened;
        PageTabs& tabs = gui_test::pageControl(view);
        QCOMPARE(tabs.waitingPages(), 2);  // a double click before the tabs came
        emit view.grid()->graphWanted(1);
        QCOMPARE(tabs.waitingPages(), 0);
        QCOMPARE(tabs.currentWidget(), view.graphPages()[1]);
        emit view.graphPages()[1]->frame()->doubleClicked();
        QCOMPARE(view.pages()->currentIndex(), 0);
    }

    // More pages than a turn of the event loop takes: the tabs come over several turns, in walk
    // order, each showing.
    void manyPagesGetTheirTabsInWalkOrder() {
        const int leafCount = 2 * PageTabs::kChunk + 1;
        auto opened = gui_test::openRecordView(*data, leaves("OJIP", leafCount).get());
        TVerdimetForm10a& view = *opened;
        PageTabs& tabs = gui_test::pageControl(view);
        QCOMPARE(tabs.waitingPages(), leafCount);
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 2 + leafCount, 60000);
        for (int page = 0; page < leafCount; ++page) {
            QCOMPARE(tabs.widget(2 + page), view.graphPages()[size_t(page)]);
            QVERIFY(tabs.isTabVisible(2 + page));
        }
    }

    // Closing the view while pages wait for their tabs deletes them with it; nothing fires later.
    void closingBeforeTheTabsCameLeavesNothing() {
        auto opened = gui_test::openRecordView(*data, leaves("OJIP", 3).get());
        QCOMPARE(gui_test::pageControl(*opened).waitingPages(), 3);
        QPointer<GraphPage> waiting = opened->graphPages().back();
        opened.reset();
        QVERIFY(waiting.isNull());
        QCoreApplication::processEvents();
    }

    void aChartIsSavedAsPngAndSvg() {
        auto opened = gui_test::openRecordView(*data, leaves("OJIP", 1).get());
        TVerdimetForm10a& view = *opened;
        view.resize(800, 500);
        TFrameGraf* frame = showPage(view, 0);
        QTemporaryDir dir;
        frame->savePicture(dir.filePath("chart.png"));
        frame->savePicture(dir.filePath("chart.svg"));
        QVERIFY(QImage(dir.filePath("chart.png")).width() > 0);
        QFile svg(dir.filePath("chart.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
    }

  private:
    std::unique_ptr<TData> data;
};

VERDIMET_REGISTER_TEST(GraphFrameTest)
#include "graph_frame_test.moc"
