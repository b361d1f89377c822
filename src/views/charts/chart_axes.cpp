/*
 * Builds the axes shared by the charts. Linear axes re-tick themselves whenever their range
 * changes. The logarithmic time axis gets a fixed label format and minor ticks.
 */
#include "views/charts/chart_axes.h"

#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>

#include "views/charts/round_ticks.h"

void keepRoundTicks(QValueAxis* axis) {
    const auto apply = [axis](qreal min, qreal max) {
        const RoundTicks ticks = roundTicks(min, max);
        // A step of 0 means an empty, reversed or non-finite range, and the axis then keeps
        // whatever ticks it had.
        if (ticks.step <= 0) return;
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(ticks.first);
        axis->setTickInterval(ticks.step);
        axis->setLabelFormat(QString("%.%1f").arg(ticks.decimals));
    };
    // The axis is also the connection's context, so the lambda is disconnected together with the
    // axis.
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, apply);
    // Applied once now, because the range already set does not emit rangeChanged.
    apply(axis->min(), axis->max());
}

QValueAxis* roundValueAxis(const QString& title) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    keepRoundTicks(axis);
    return axis;
}

QLogValueAxis* logTimeAxis(const QString& title) {
    auto* axis = new QLogValueAxis;
    axis->setLabelFormat("%g");
    axis->setMinorTickCount(8);
    axis->setTitleText(title);
    return axis;
}
