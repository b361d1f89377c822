/*
 * Non-finite values are removed before sorting, so n counts only finite ones and an input with
 * none returns the default box. The whiskers start at the quartiles and widen to every value
 * inside q1 − 1.5·IQR … q3 + 1.5·IQR; the values outside that range become outliers, in the sorted
 * order.
 */
#include "analysis/box_plot.h"

#include <algorithm>
#include <cmath>

namespace verdimet {

TBox boxOf(std::span<const double> values) {
    std::vector<double> sorted;
    sorted.reserve(values.size());
    for (double value : values)
        if (std::isfinite(value)) sorted.push_back(value);
    TBox box;
    box.n = sorted.size();
    if (sorted.empty()) return box;
    std::sort(sorted.begin(), sorted.end());
    box.q1 = quantileOfSorted(sorted, 0.25);
    box.median = quantileOfSorted(sorted, 0.5);
    box.q3 = quantileOfSorted(sorted, 0.75);
    const double reach = 1.5 * (box.q3 - box.q1);
    const double lowest = box.q1 - reach, highest = box.q3 + reach;
    // Example: for 1, 2, 3, 4, 100, q1 = 2 and q3 = 4, so reach = 3 and the fence is −1…7. 100
    // becomes an outlier, and the whiskers are 1 and 4.
    box.lowerWhisker = box.q1;
    box.upperWhisker = box.q3;
    for (double value : sorted) {
        if (value < lowest || value > highest) {
            box.outliers.push_back(value);
            continue;
        }
        box.lowerWhisker = std::min(box.lowerWhisker, value);
        box.upperWhisker = std::max(box.upperWhisker, value);
    }
    return box;
}

}  // namespace verdimet
