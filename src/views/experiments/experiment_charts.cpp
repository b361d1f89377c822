/*
 * Builds the Qt charts of the Experiments window from analysis results. They are box plots of one
 * parameter per group, a radar of group means relative to a control, transient curves over
 * logarithmic time, and differences from the control. While adding series, each builder gathers
 * the drawn values in Span objects, then attaches the shared axes and fits them to those spans.
 * Points at non-positive times or with non-finite values are left out of both the series and the
 * spans. chartDescription turns any chart into one line of text naming its series and their sizes.
 */
#include "views/experiments/experiment_charts.h"

#include <QPen>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBoxPlotSeries>
#include <QtCharts/QBoxSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QPolarChart>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/box_plot.h"
#include "views/charts/chart_axes.h"
#include "views/charts/round_ticks.h"

using namespace verdimet;

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The lowest and highest figure drawn, to fit an axis to.
struct Span {
    // low starts at +infinity and high at -infinity, so the first finite value sets both and
    // empty() holds until then.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void take(double value) {
        if (!std::isfinite(value)) return;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    bool empty() const { return low > high; }
};

// Fits a linear axis to the span with a margin, so no point sits on the frame.
void fitAxis(QValueAxis* axis, const Span& span) {
    if (span.empty()) return;
    // The margin is 5 % of the width; a span of one value gets 5 % of its size, at least 0.5. A
    // span of 20 to 20 gives 19 to 21, and 0 to 0 gives -0.5 to 0.5.
    const double margin = span.high > span.low ? (span.high - span.low) * 0.05
                                               : std::max(std::abs(span.high) * 0.05, 0.5);
    axis->setRange(span.low - margin, span.high + margin);
}

QChart* newChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setBackgroundBrush(Qt::white);
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

// The curve's points at times a logarithmic axis can place, in milliseconds.
QList<QPointF> curvePoints(const std::vector<double>& timeUs, const std::vector<double>& value,
                           Span& time, Span& signal) {
    QList<QPointF> points;
    points.reserve(qsizetype(timeUs.size()));
    // The loop stops at the shorter of the two vectors, so a longer tail on either is ignored.
    for (size_t i = 0; i < timeUs.size() && i < value.size(); ++i) {
        const double y = value[i];
        // A logarithmic axis cannot place zero or negative times, so such samples are skipped.
        // Times go from microseconds to milliseconds, so 50 µs becomes 0.05 ms.
        if (timeUs[i] <= 0 || !std::isfinite(y)) continue;
        points.append({timeUs[i] / 1000.0, y});
        time.take(timeUs[i] / 1000.0);
        signal.take(y);
    }
    return points;
}

// A chart over a logarithmic time axis and a linear signal axis, each series attached to both.
void attachTimeAxes(QChart* chart, const QString& signalTitle, const Span& time,
                    const Span& signal) {
    QLogValueAxis* x = logTimeAxis();
    QValueAxis* y = roundValueAxis(signalTitle);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Only series already in the chart get the axes, so this must run after every series is added.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // An empty time span leaves the logarithmic axis at its default range.
    if (!time.empty()) x->setRange(time.low, time.high);
    fitAxis(y, signal);
}

QLineSeries* lineSeries(QChart* chart, const QString& name, const QColor& color,
                        const QList<QPointF>& points) {
    auto* line = new QLineSeries;
    line->setName(name);
    line->setColor(color);
    line->replace(points);
    chart->addSeries(line);
    return line;
}

void hideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

}  // namespace

QColor groupColor(size_t group) {
    // Distinct on white and for the common colour blindnesses (Okabe and Ito), then darker
    // shades of them.
    static const QColor kColors[] = {
        QColor(0, 114, 178), QColor(213, 94, 0),   QColor(0, 158, 115), QColor(204, 121, 167),
        QColor(230, 159, 0), QColor(86, 180, 233), QColor(0, 0, 0),     QColor(240, 228, 66)};
    constexpr size_t kCount = std::size(kColors);
    // The first eight indices get the base colours. Index 8 gives colour 0 darkened, index 9
    // colour 1 darkened, and index 16 repeats index 8.
    return group < kCount ? kColors[group] : kColors[group % kCount].darker(150);
}

QString normalisationTitle(TNormalisation normalisation) {
    switch (normalisation) {
        case TNormalisation::raw:
            return "F";
        case TNormalisation::fOverFm:
            return "F/Fm";
        case TNormalisation::v:
            return "V";
        case TNormalisation::wOK:
            return "W_OK";
        case TNormalisation::wOJ:
            return "W_OJ";
    }
    // Reached only for a value outside the listed enumerators, giving an empty title.
    return {};
}

QString differenceTitle(TNormalisation normalisation) {
    const QString difference = QString::fromUtf8("Δ") + normalisationTitle(normalisation);
    // Differences of W_OK are labelled as the L-band and those of W_OJ as the K-band; the rest
    // keep the plain Δ title.
    switch (normalisation) {
        case TNormalisation::wOK:
            return difference + " (L-band)";
        case TNormalisation::wOJ:
            return difference + " (K-band)";
        default:
            return difference;
    }
}

// Makes one box per group with values, labelled with its count, plus a scatter of outliers that
// sits on the same category positions. The y span covers whiskers and outliers, so nothing drawn
// falls outside the axis.
QChart* boxPlotChart(const std::string& parameter, std::span<const TGroupSample> samples) {
    QChart* chart = newChart(text(parameter));
    chart->legend()->hide();
    auto* boxes = new QBoxPlotSeries;
    boxes->setName(text(parameter));
    auto* outliers = new QScatterSeries;
    outliers->setName("Outliers");
    outliers->setMarkerSize(7);
    outliers->setColor(Qt::white);
    outliers->setBorderColor(Qt::black);
    QStringList categories;
    Span span;
    for (size_t i = 0; i < samples.size(); ++i) {
        const TBox box = boxOf(samples[i].values);
        // A group with no values gets no box and no category, so the categories stay contiguous.
        if (box.n == 0) continue;
        const QString label = QString("%1 (n=%2)").arg(text(samples[i].group)).arg(box.n);
        auto* set = new QBoxSet(label);
        set->setValue(QBoxSet::LowerExtreme, box.lowerWhisker);
        set->setValue(QBoxSet::LowerQuartile, box.q1);
        set->setValue(QBoxSet::Median, box.median);
        set->setValue(QBoxSet::UpperQuartile, box.q3);
        set->setValue(QBoxSet::UpperExtreme, box.upperWhisker);
        // The colour follows the sample index i and not the box position, so a skipped group does
        // not shift the colours of the others.
        QColor fill = samples[i].ungrouped ? QColor(Qt::lightGray) : groupColor(i);
        fill.setAlpha(140);
        set->setBrush(fill);
        set->setPen(QPen(Qt::black));
        // Read before the append, so this equals the new category's index: the third box is at 2,
        // where its outliers are placed.
        const qreal position = categories.size();
        boxes->append(set);
        categories << label;
        span.take(box.lowerWhisker);
        span.take(box.upperWhisker);
        for (double value : box.outliers) {
            outliers->append(position, value);
            span.take(value);
        }
    }
    chart->addSeries(boxes);
    chart->addSeries(outliers);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    x->setTitleText("Group");
    QValueAxis* y = roundValueAxis(text(parameter));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(boxes), static_cast<QAbstractSeries*>(outliers)}) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    fitAxis(y, span);
    return chart;
}

// For each group row, the mean of each parameter is divided by the control row's mean for that
// parameter and drawn at angle k. A mean of 12 against a control mean of 8 plots 1.5, and the
// control itself plots 1. The span starts with 0 and 1, so the radius always covers the centre and
// the control ring.
QChart* radarChart(std::span<const TParameterStatistics> table, size_t controlRow) {
    auto* chart = new QPolarChart;
    chart->setTitle("Relative to the control's mean (control = 1)");
    chart->setBackgroundBrush(Qt::white);
    chart->legend()->setAlignment(Qt::AlignRight);
    const qsizetype parameters = qsizetype(table.size());
    // The row count, the ungrouped flags and the names come from the first parameter. Parameters
    // with fewer rows skip the missing ones below.
    const size_t rows = table.empty() ? 0 : table.front().rows.size();
    Span span;
    span.take(0);
    span.take(1);
    for (size_t row = 0; row < rows; ++row) {
        if (table.front().rows[row].ungrouped) continue;
        QList<QPointF> points;
        for (qsizetype k = 0; k < parameters; ++k) {
            const auto& ofParameter = table[size_t(k)].rows;
            if (row >= ofParameter.size() || controlRow >= ofParameter.size()) continue;
            const double reference = ofParameter[controlRow].summary.mean;
            const double ratio = ofParameter[row].summary.mean / reference;
            // A zero control mean or a non-finite ratio leaves that parameter out of this group's
            // line, and the line then joins its neighbours.
            if (reference == 0 || !std::isfinite(ratio)) continue;
            points.append({qreal(k), ratio});
            span.take(ratio);
        }
        // Around the circle back to the first parameter.
        if (!points.isEmpty() && points.front().x() == 0 && parameters > 1)
            points.append({qreal(parameters), points.front().y()});
        QLineSeries* line =
            lineSeries(chart, text(table.front().rows[row].group), groupColor(row), points);
        QPen pen = line->pen();
        // The control is drawn thinner and dashed, so it reads as the reference ring at 1.
        pen.setWidthF(row == controlRow ? 1.5 : 2.5);
        if (row == controlRow) pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        line->setPointsVisible(true);
    }
    auto* angle = new QCategoryAxis;
    // The range ends at the parameter count (at least 1), so the parameters spread evenly and the
    // last gap leads back to the first.
    angle->setRange(0, qreal(std::max<qsizetype>(parameters, 1)));
    angle->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (qsizetype k = 0; k < parameters; ++k)
        angle->append(text(table[size_t(k)].parameter), qreal(k));
    // A polar chart spaces its rings by a count of ticks: the range is made a whole number of
    // round steps.
    auto* radius = new QValueAxis;
    const double low = std::min(0.0, span.low);
    // With a highest ratio of 1.5, the top is 1.65 and roundTicks(0, 1.65, 6) gives step 0.5. Then
    // steps = ceil(3.3) = 4, the range is 0 to 2 with 5 ticks, and the labels have one decimal.
    // span.high is at least 1, so the step is positive.
    const RoundTicks ticks = roundTicks(low, span.high * 1.1, 6);
    const int steps = std::max(1, int(std::ceil((span.high * 1.1 - low) / ticks.step - 1e-9)));
    radius->setRange(low, low + steps * ticks.step);
    radius->setTickCount(steps + 1);
    radius->setLabelFormat(QString("%.%1f").arg(ticks.decimals));
    chart->addAxis(angle, QPolarChart::PolarOrientationAngular);
    chart->addAxis(radius, QPolarChart::PolarOrientationRadial);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(angle);
        series->attachAxis(radius);
    }
    return chart;
}

// Draws the groups either as every measured curve or as mean curves. Each measured curve is one
// line in its group's colour. A mean curve is drawn thicker with its n, and over an SD band when
// more than one curve went into it.
QChart* transientChart(const TCurveSet& curves, const TMeasurementSet& set, TransientCurves shown) {
    const QString signalTitle = normalisationTitle(curves.normalisation);
    QChart* chart = newChart(shown == TransientCurves::groupMeans
                                 ? QString("Group means of %1 with their SD").arg(signalTitle)
                                 : QString("Measured transients, %1").arg(signalTitle));
    Span time, signal;
    for (size_t g = 0; g < curves.groups.size(); ++g) {
        const TGroupCurves& group = curves.groups[g];
        const QColor color = group.ungrouped ? QColor(Qt::darkGray) : groupColor(g);
        const QString name = text(group.group);
        if (shown == TransientCurves::measurements) {
            bool first = true;
            for (const TMemberCurve& member : group.members) {
                const int index = set.measurements().at(member.measurement).index;
                QLineSeries* line =
                    lineSeries(chart, QString("%1 #%2").arg(name).arg(index), color,
                               curvePoints(member.curve.timeUs, member.curve.value, time, signal));
                // One legend entry a group: the colour says the rest.
                for (QLegendMarker* marker : chart->legend()->markers(line)) {
                    marker->setVisible(first);
                    marker->setLabel(QString("%1 (%2)").arg(name).arg(group.members.size()));
                }
                first = false;
            }
            continue;
        }
        const TMeanCurve& mean = group.mean;
        if (mean.curves > 1) {
            // Parented to the chart but never added as series themselves; only the area series
            // built from them is added.
            auto* upper = new QLineSeries(chart);
            auto* lower = new QLineSeries(chart);
            QList<QPointF> high, low;
            for (size_t i = 0; i < mean.timeUs.size(); ++i) {
                const double sd = mean.sd[i];
                // The same filter as curvePoints. The band's bounds widen the signal span so the y
                // axis fits mean ± SD, while the time span comes from the mean line.
                if (mean.timeUs[i] <= 0 || !std::isfinite(mean.mean[i]) || !std::isfinite(sd))
                    continue;
                high.append({mean.timeUs[i] / 1000.0, mean.mean[i] + sd});
                low.append({mean.timeUs[i] / 1000.0, mean.mean[i] - sd});
                signal.take(mean.mean[i] + sd);
                signal.take(mean.mean[i] - sd);
            }
            upper->replace(high);
            lower->replace(low);
            auto* band = new QAreaSeries(upper, lower);
            band->setName(name + " SD");
            QColor fill = color;
            fill.setAlpha(50);
            band->setBrush(fill);
            band->setPen(Qt::NoPen);
            chart->addSeries(band);
            // Legend markers exist only once the series is added, so this must come after
            // addSeries.
            hideFromLegend(chart, band);
        }
        QLineSeries* line = lineSeries(chart, QString("%1 (n=%2)").arg(name).arg(mean.curves),
                                       color, curvePoints(mean.timeUs, mean.mean, time, signal));
        QPen pen = line->pen();
        pen.setWidthF(2);
        line->setPen(pen);
    }
    attachTimeAxes(chart, signalTitle, time, signal);
    return chart;
}

// Draws one line for each group that has a difference curve. The control, a grouped group without
// a difference, is drawn as a dashed zero line from the earliest to the latest plotted time. With
// no difference lines, the title instead asks for a control group.
QChart* differenceChart(const TCurveSet& curves) {
    const QString signalTitle = differenceTitle(curves.normalisation);
    QChart* chart = newChart(signalTitle + " against the control's mean");
    Span time, signal;
    const TGroupCurves* control = nullptr;
    size_t controlIndex = 0;
    for (size_t g = 0; g < curves.groups.size(); ++g) {
        const TGroupCurves& group = curves.groups[g];
        if (!group.difference) {
            // The one group compared with none but itself is the control.
            if (!group.ungrouped) control = &group, controlIndex = g;
            continue;
        }
        QLineSeries* line = lineSeries(
            chart, text(group.group), groupColor(g),
            curvePoints(group.difference->timeUs, group.difference->value, time, signal));
        QPen pen = line->pen();
        pen.setWidthF(2);
        line->setPen(pen);
    }
    // Checked before the zero line is added, so only difference lines count.
    if (chart->series().isEmpty()) {
        chart->setTitle(signalTitle + ": choose a control group to compare with");
    } else if (control) {
        QLineSeries* zero = lineSeries(chart, text(control->group) + " (control)",
                                       groupColor(controlIndex), {{time.low, 0}, {time.high, 0}});
        QPen pen = zero->pen();
        pen.setStyle(Qt::DashLine);
        pen.setWidthF(1.5);
        zero->setPen(pen);
        // Zero is added to the span so the y axis always shows the control's line.
        signal.take(0);
    }
    attachTimeAxes(chart, signalTitle, time, signal);
    return chart;
}

// Joins the title and one "name: count points" part for each series, with "boxes" for a box plot.
// Box plots count their sets, and area series count the points of their upper bound.
QString chartDescription(const QChart* chart) {
    QStringList parts{chart->title()};
    for (const QAbstractSeries* series : chart->series()) {
        qsizetype points = 0;
        if (const auto* xy = qobject_cast<const QXYSeries*>(series))
            points = xy->count();
        else if (const auto* boxes = qobject_cast<const QBoxPlotSeries*>(series))
            points = boxes->count();
        else if (const auto* area = qobject_cast<const QAreaSeries*>(series))
            points = area->upperSeries() ? area->upperSeries()->count() : 0;
        const bool box = qobject_cast<const QBoxPlotSeries*>(series) != nullptr;
        // Series of any other type are listed with 0 points.
        parts << QString("%1: %2 %3").arg(series->name()).arg(points).arg(box ? "boxes" : "points");
    }
    return parts.join("; ");
}
