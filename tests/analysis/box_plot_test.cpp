// A box's figures against those R's boxplot.stats() gives on the same numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/box_plot.h"

namespace verdimet {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct BoxCase {
    const char* what;
    std::vector<double> values;
    double lowerWhisker, q1, median, q3, upperWhisker;
    std::vector<double> outliers;
};

const BoxCase kCases[] = {
    {"no outliers", {1, 2, 3, 4, 5}, 1, 2, 3, 4, 5, {}},
    // A box of 2.5 to 4.5: whiskers reach 3 beyond it, so -9 and 20 are outliers.
    {"outliers on both sides", {20, 2, 3, 4, 5, -9, 3}, 2, 2.5, 3, 4.5, 5, {-9, 20}},
    {"missing values left out",
     {kNaN, 1, std::numeric_limits<double>::infinity(), 3},
     1,
     1.5,
     2,
     2.5,
     3,
     {}},
    {"a single value", {0.8}, 0.8, 0.8, 0.8, 0.8, 0.8, {}},
    // Equal values: a box of no height, and any other value an outlier.
    {"no spread", {5, 5, 5, 5, 6}, 5, 5, 5, 5, 5, {6}},
};

TEST(BoxPlot, FiguresAsRDrawsThem) {
    for (const BoxCase& c : kCases) {
        const TBox box = boxOf(c.values);
        EXPECT_DOUBLE_EQ(box.lowerWhisker, c.lowerWhisker) << c.what;
        EXPECT_DOUBLE_EQ(box.q1, c.q1) << c.what;
        EXPECT_DOUBLE_EQ(box.median, c.median) << c.what;
        EXPECT_DOUBLE_EQ(box.q3, c.q3) << c.what;
        EXPECT_DOUBLE_EQ(box.upperWhisker, c.upperWhisker) << c.what;
        EXPECT_EQ(box.outliers, c.outliers) << c.what;
    }
}

TEST(BoxPlot, NoFiniteValueGivesAnEmptyBox) {
    const TBox box = boxOf(std::vector<double>{kNaN, -std::numeric_limits<double>::infinity()});
    EXPECT_EQ(box.n, 0u);
    EXPECT_TRUE(std::isnan(box.median));
    EXPECT_TRUE(box.outliers.empty());
}

}  // namespace
}  // namespace verdimet
