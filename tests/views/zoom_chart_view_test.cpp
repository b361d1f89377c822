// The zoom of the graph pages and the Experiments window's curves: the wheel, a dragged
// rectangle and panning change the axes' ranges; Home and a double click bring them back.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>

#include "gui_support/widget_test_support.h"
#include "views/charts/chart_axes.h"
#include "views/charts/zoom_chart_view.h"

namespace {

struct Range {
    double min, max;
};

Range rangeOf(QAbstractAxis* axis) {
    if (auto* value = qobject_cast<QValueAxis*>(axis)) return {value->min(), value->max()};
    auto* log = qobject_cast<QLogValueAxis*>(axis);
    return {log->min(), log->max()};
}

// A line from (1, 0) to (1000, 10) on a time axis (logarithmic or not) and a round value axis.
QChart* lineChart(bool logarithmic) {
    auto* chart = new QChart;
    auto* line = new QLineSeries;
    for (int i = 0; i <= 30; ++i)
        line->append(std::pow(10.0, i / 10.0), i / 3.0);
    chart->addSeries(line);
    QAbstractAxis* x = logarithmic ? static_cast<QAbstractAxis*>(logTimeAxis())
                                   : static_cast<QAbstractAxis*>(roundValueAxis("Time"));
    QValueAxis* y = roundValueAxis("Signal");
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    line->attachAxis(x);
    line->attachAxis(y);
    x->setRange(1, 1000);
    y->setRange(0, 10);
    return chart;
}

struct Shown {
    ZoomChartView view;
    QAbstractAxis* x;
    QAbstractAxis* y;
    explicit Shown(bool logarithmic) : view(lineChart(logarithmic)) {
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        x = view.chart()->axes(Qt::Horizontal).front();
        y = view.chart()->axes(Qt::Vertical).front();
    }
    // A point of the plot area, as fractions of its width and height from its top left.
    QPoint at(double fx, double fy) const {
        const QRectF area = view.chart()->plotArea();
        return view.mapFromScene(
            QPointF(area.left() + fx * area.width(), area.top() + fy * area.height()));
    }
    void wheel(QPoint point, int notches) {
        QWheelEvent event(point, view.viewport()->mapToGlobal(point), {}, {0, 120 * notches},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void drag(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint from, QPoint to) {
        QTest::mousePress(view.viewport(), button, modifiers, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint point = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, point, view.viewport()->mapToGlobal(point),
                             Qt::NoButton, button, modifiers);
            QApplication::sendEvent(view.viewport(), &move);
        }
        QTest::mouseRelease(view.viewport(), button, modifiers, to);
    }
};

}  // namespace

class ZoomChartViewTest : public QObject {
    Q_OBJECT
  private slots:
    // The wheel zooms about the pointer: the value under it stays; Home brings the whole back.
    void wheelZoomsAboutThePointerAndHomeResets() {
        Shown shown(false);
        const Range before = rangeOf(shown.x);
        shown.wheel(shown.at(0.25, 0.5), 1);
        const Range in = rangeOf(shown.x);
        QVERIFY(shown.view.isZoomed());
        QVERIFY(in.max - in.min < 0.85 * (before.max - before.min));
        const double under = before.min + 0.25 * (before.max - before.min);
        QVERIFY(std::abs((in.min + 0.25 * (in.max - in.min)) - under) < 1.0);
        shown.wheel(shown.at(0.25, 0.5), -2);  // and out beyond the whole
        QVERIFY(rangeOf(shown.x).max - rangeOf(shown.x).min > before.max - before.min);
        QTest::keyClick(&shown.view, Qt::Key_Home);
        QVERIFY(!shown.view.isZoomed());
        QCOMPARE(rangeOf(shown.x).min, before.min);
        QCOMPARE(rangeOf(shown.x).max, before.max);
    }

    // On the logarithmic time axis too, and a double click resets a zoomed chart without
    // being handed on.
    void logarithmicAxisZoomsAndDoubleClickResets() {
        Shown shown(true);
        QSignalSpy handedOn(&shown.view, &ZoomChartView::doubleClicked);
        shown.wheel(shown.at(0.5, 0.5), 2);
        const Range in = rangeOf(shown.x);
        QVERIFY(in.min > 1.5 && in.max < 700);
        QTest::mouseDClick(shown.view.viewport(), Qt::LeftButton, {}, shown.at(0.5, 0.5));
        QCOMPARE(rangeOf(shown.x).min, 1.0);
        QCOMPARE(rangeOf(shown.x).max, 1000.0);
        QCOMPARE(handedOn.count(), 0);
        QTest::mouseDClick(shown.view.viewport(), Qt::LeftButton, {}, shown.at(0.5, 0.5));
        QCOMPARE(handedOn.count(), 1);  // not zoomed: back to the data
    }

    void aDraggedRectangleZoomsIntoIt() {
        Shown shown(false);
        shown.drag(Qt::LeftButton, Qt::NoModifier, shown.at(0.2, 0.2), shown.at(0.6, 0.8));
        const Range x = rangeOf(shown.x), y = rangeOf(shown.y);
        QVERIFY2(std::abs(x.min - 200.8) < 15 && std::abs(x.max - 600.4) < 15,
                 qPrintable(QString("%1 to %2").arg(x.min).arg(x.max)));
        QVERIFY2(std::abs(y.min - 2) < 0.3 && std::abs(y.max - 8) < 0.3,
                 qPrintable(QString("%1 to %2").arg(y.min).arg(y.max)));
    }

    // The middle button, or the left with Shift, moves the view: the same span elsewhere.
    void draggingWithTheMiddleButtonOrShiftPans() {
        for (const auto& [button, modifiers] :
             {std::pair{Qt::MiddleButton, Qt::KeyboardModifiers(Qt::NoModifier)},
              std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            Shown shown(false);
            const Range before = rangeOf(shown.x);
            shown.drag(button, modifiers, shown.at(0.6, 0.5), shown.at(0.4, 0.5));
            const Range after = rangeOf(shown.x);
            QVERIFY2(after.min > before.min + 100, qPrintable(QString::number(after.min)));
            QVERIFY(std::abs((after.max - after.min) - (before.max - before.min)) < 1e-6);
            QCOMPARE(rangeOf(shown.y).min, 0.0);
        }
    }

    // The ticks of a zoomed axis stay round.
    void zoomedTicksStayRound() {
        Shown shown(false);
        shown.wheel(shown.at(0.37, 0.41), 3);
        auto* y = qobject_cast<QValueAxis*>(shown.y);
        QCOMPARE(y->tickType(), QValueAxis::TicksDynamic);
        const double step = y->tickInterval();
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        QVERIFY2(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                     std::abs(mantissa - 5) < 1e-9,
                 qPrintable(QString::number(step)));
        const double anchor = y->tickAnchor() / step;
        QVERIFY(std::abs(anchor - std::round(anchor)) < 1e-6);
    }
};

VERDIMET_REGISTER_TEST(ZoomChartViewTest)
#include "zoom_chart_view_test.moc"
