// The charts are built from experiment_charts.h as the Experiments window builds them and drawn
// through a graphics scene straight onto the PDF's painter: lines, boxes and text stay vectors.
#include "views/report/report_charts.h"

#include <QGraphicsScene>
#include <QPaintDevice>
#include <QtCharts/QChart>
#include <functional>
#include <memory>

#include "views/experiments/experiment_charts.h"

namespace {

using ChartBuilder = std::function<QChart*()>;

// A chart is laid out at a size a screen would give it (its fonts are sized for that) and scaled
// into the target, so it looks the same on paper whatever the writer's resolution. A little
// larger than the paper's size leaves its labels room.
constexpr double kScreenDpi = 96 * 1.3;

void paintChart(QPainter& painter, const QRectF& target, const ChartBuilder& build) {
    const double toScreen = kScreenDpi / painter.device()->logicalDpiX();
    const QSizeF size = target.size() * toScreen;
    QGraphicsScene scene;
    QChart* chart = build();
    scene.addItem(chart);  // the scene owns it now
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    scene.render(&painter, target, scene.sceneRect());
}

void addChart(ReportLayout& layout, double height, double left, double width, ChartBuilder build) {
    const QRectF target(left, layout.take(height), width, height);
    layout.draw([=](QPainter& painter) { paintChart(painter, target, build); });
}

// Three to a page, each the page's width: room for the groups' names under the boxes.
void addBoxPlots(ReportLayout& layout, const verdimet::TExperimentReport& report) {
    if (report.parameters.empty()) return;
    const ReportFonts& fonts = layout.fonts();
    layout.newPage();
    layout.line("Box plots", fonts.heading, fonts.headingLine);
    layout.line(
        "Box: first to third quartile, the line its median. Whiskers: the farthest values "
        "within 1.5 box heights. Points: the values beyond.",
        fonts.small, fonts.smallLine * 2);
    auto samples = std::make_shared<const std::vector<std::vector<verdimet::TGroupSample>>>(
        verdimet::groupSamples(report.set, report.grouping, report.parameters));
    const double height = (layout.pageHeight() - fonts.headingLine) / 3 - fonts.smallLine;
    for (size_t p = 0; p < samples->size(); ++p) {
        const std::string name = report.statistics[p].parameter;
        addChart(layout, height, 0, layout.width(),
                 [=] { return boxPlotChart(name, (*samples)[p]); });
    }
}

void addRadar(ReportLayout& layout, const verdimet::TExperimentReport& report) {
    if (!report.control || report.statistics.empty()) return;
    const auto control = verdimet::controlGroup(report.grouping, report.control);
    if (!control) return;
    const ReportFonts& fonts = layout.fonts();
    layout.newPage();
    layout.line("Radar", fonts.heading, fonts.headingLine);
    const auto* statistics = &report.statistics;
    const size_t row = *control;
    addChart(layout, layout.width(), 0, layout.width(),
             [=] { return radarChart(*statistics, row); });
}

void addTransients(ReportLayout& layout, const verdimet::TExperimentReport& report) {
    bool anyCurve = false;
    for (const verdimet::TGroupCurves& group : report.curves.groups)
        anyCurve = anyCurve || !group.members.empty();
    if (!anyCurve) return;
    const ReportFonts& fonts = layout.fonts();
    layout.newPage();
    layout.line("Transients", fonts.heading, fonts.headingLine);
    const double height = (layout.pageHeight() - fonts.headingLine * 2) / 2;
    const auto* curves = &report.curves;
    const auto* set = &report.set;
    addChart(layout, height, 0, layout.width(),
             [=] { return transientChart(*curves, *set, TransientCurves::groupMeans); });
    if (report.control)
        addChart(layout, height, 0, layout.width(), [=] { return differenceChart(*curves); });
    if (!report.curves.skipped.empty())
        layout.line(QString("%1 transients could not be normalised and are left out.")
                        .arg(report.curves.skipped.size()),
                    fonts.small, fonts.smallLine * 1.5);
}

}  // namespace

void addCharts(ReportLayout& layout, const verdimet::TExperimentReport& report) {
    addBoxPlots(layout, report);
    addRadar(layout, report);
    addTransients(layout, report);
}
