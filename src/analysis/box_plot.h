// The figures of one box in a box plot, drawn as R's boxplot() draws it: the box from the
// first to the third quartile (type 7) with the median, whiskers to the farthest values within
// 1.5 times the box's height of its edges, and the values beyond them as outliers.
//
//     const TBox box = boxOf(sample.values);  // NaN and infinities left out
//     if (box.n > 0) ... box.lowerWhisker, box.q1, box.median, box.q3, box.upperWhisker
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "analysis/statistics.h"

namespace verdimet {

struct TBox {
    size_t n = 0;  // the finite values; with none every figure is NaN
    double lowerWhisker = kUndefined, q1 = kUndefined, median = kUndefined, q3 = kUndefined,
           upperWhisker = kUndefined;
    std::vector<double> outliers;  // rising
};

TBox boxOf(std::span<const double> values);

}  // namespace verdimet
