/*
 * Collects a value's points and tracks their Y range; the label and point colour are ignored.
 */
#include "views/graphs/graph_series.h"

#include <algorithm>

void GraphSeries::addPoint(double x, double y, const std::string&, verdimet::TColor) {
    minY_ = points_.isEmpty() ? y : std::min(minY_, y);
    maxY_ = points_.isEmpty() ? y : std::max(maxY_, y);
    points_.append(QPointF(x, y));
}
