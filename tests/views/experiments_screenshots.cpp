// Pictures of the Experiments window's pages on two groups of leaves against the control, and
// of a graph page zoomed into the O-J rise.
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtCharts/QChart>

#include "data/formula_list.h"
#include "data/general_settings.h"
#include "data/records.h"
#include "gui_support/record_views.h"
#include "gui_support/screenshot.h"
#include "gui_support/widget_test_support.h"
#include "sim/image_generator.h"
#include "sim/protocol_library.h"
#include "views/charts/zoom_chart_view.h"
#include "views/experiment_fixtures.h"
#include "views/experiments/experiments_window.h"
#include "views/graphs/graph_frame.h"
#include "views/graphs/graph_page.h"

// Each slot saves pictures through gui_test::saveScreenshot; only the waits and the zoom check can
// fail it.
class ExperimentsScreenshots : public QObject {
    Q_OBJECT
  private slots:
    void experimentsWindowPages() {
        ExperimentsWindow window(gui_test::twoGroupsOfLeaves(8), "Experiments - leaves");
        window.resize(1280, 720);
        // The window computes on its own after construction; the picture must wait until it is no
        // longer busy and holds a result, or the pages would be drawn empty. The wait gives up
        // after 30000 ms.
        QVERIFY(QTest::qWaitFor([&] { return !window.busy() && window.result(); }, 30000));
        window.controlBox()->setCurrentText("control");
        // Choosing the control starts a second computation; waiting until result()->control is set
        // means the pictures show the values that depend on the control.
        QVERIFY(QTest::qWaitFor([&] { return !window.busy() && window.result()->control; }, 30000));
        // Pairs of tab index and picture name; index 3 is not in the list, so that page gets no
        // picture.
        const struct {
            int page;
            const char* name;
        } kPages[] = {{0, "experiments-statistics"},
                      {1, "experiments-boxplot"},
                      {2, "experiments-radar"},
                      {4, "experiments-delta-v"}};
        for (const auto& page : kPages) {
            // The page is made current before the picture is taken, so that the tab widget draws
            // it.
            window.pages()->setCurrentIndex(page.page);
            gui_test::saveScreenshot(window, page.name);
        }
    }

    // Three OJIP leaves on one page, zoomed with the wheel into the rise up to J.
    void graphZoomed() {
        TData data(verdimet::findConfigFolder(""));
        // singleGraph is a global setting that puts every transient on one page; it is set back to
        // false at the end so that later tests see the default.
        verdimet::settingsInForce().singleGraph = true;
        verdimet::sim::TProtocolLibrary protocols;
        protocols.load(verdimet::sim::findConfigFolder("") + "/protocols");
        verdimet::sim::TImageGenerator generator(protocols.protocols(), 7);
        verdimet::sim::TBytes image;
        for (int leaf = 0; leaf < 3; ++leaf)
            generator.appendMeasurement(image, verdimet::sim::TMeasurementKind::protocol,
                                        protocols.find("OJIP"));
        auto view = gui_test::openRecordView(
            data, verdimet::createRecordForFormat(14, image, nullptr).get());
        QVERIFY(view);
        view->resize(1280, 720);
        view->show();
        // Showing the page is what builds its chart; before this, frame() has nothing to return.
        view->pages()->setCurrentWidget(view->graphPages()[0]);
        TFrameGraf* frame = view->graphPages()[0]->frame();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        ZoomChartView* chart = frame->chartView();
        const QRectF area = chart->chart()->plotArea();
        // The wheel goes to the point 30% across and 60% down the plot area, mapped from scene to
        // view coordinates; for example, a plot area 1000 wide starting at x = 50 gives x = 350.
        const QPoint at = chart->mapFromScene(
            QPointF(area.left() + 0.3 * area.width(), area.top() + 0.6 * area.height()));
        // An angle delta of 240 is two wheel steps of 120 away from the user; isZoomed() below
        // checks that the chart zoomed in.
        QWheelEvent wheel(at, chart->viewport()->mapToGlobal(at), {}, {0, 240}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is sent to the viewport, which is where a graphics view receives its wheel
        // events.
        QApplication::sendEvent(chart->viewport(), &wheel);
        QVERIFY(chart->isZoomed());
        gui_test::saveScreenshot(*view, "graph-zoomed");
        verdimet::settingsInForce().singleGraph = false;
    }
};

VERDIMET_REGISTER_TEST(ExperimentsScreenshots)
#include "experiments_screenshots.moc"
