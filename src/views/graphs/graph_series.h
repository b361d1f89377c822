// A measured value's curve as the record view plans it: its colour and legend from the walk's
// graph plan, its points taken from the value only when its chart is first shown, and then
// handed to the chart in one batch.
#pragma once

#include <QList>
#include <QPointF>
#include <string>

#include "data/canvas.h"

class GraphSeries : public verdimet::TSeries {
  public:
    GraphSeries(verdimet::TColor color, std::string legend)
        : color_(color), legend_(std::move(legend)) {}

    void addPoint(double x, double y, const std::string& label, verdimet::TColor color) override;
    double minY() const override { return minY_; }
    double maxY() const override { return maxY_; }
    verdimet::TColor color() const override { return color_; }

    const QList<QPointF>& points() const { return points_; }
    // Drops the points once the chart holds them.
    void releasePoints() { points_ = {}; }
    const std::string& legend() const { return legend_; }
    void setLegend(std::string legend) { legend_ = std::move(legend); }

  private:
    verdimet::TColor color_;
    std::string legend_;
    QList<QPointF> points_;
    double minY_ = 0, maxY_ = 0;
};
