// The statistics against figures worked independently from the textbook definitions in 50-digit
// arithmetic (reference_statistics.py beside this file), which are the figures R's t.test, aov
// and p.adjust(method = "holm") give on the same numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "analysis/group_statistics.h"

namespace verdimet {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal to 1e-9 relative, or both NaN (undefined).
void expectFigure(double got, double expected, const char* what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << what << " = " << got << ", expected undefined";
        return;
    }
    EXPECT_NEAR(got, expected, 1e-9 * std::abs(expected) + 1e-300) << what;
}

// The groups of the reference script: missing values (NaN, infinite) among them, a single
// value, equal values, a group with every value missing.
const std::vector<TGroupSample> kFvFm = {
    {"control", {0.81, 0.79, 0.83, kNaN, 0.80, 0.82, 0.78}},
    {"drought", {0.71, 0.69, 0.75, 0.62, 0.70}},
    {"heat", {0.77, 0.80, 0.74, 0.79, 0.76, 0.81, 0.73}},
    {"single", {0.66}},
    {"flat", {0.5, 0.5, 0.5}},
    {"empty", {kNaN, kInf}},
};
// No spread in any group: t and F have no value.
const std::vector<TGroupSample> kFo = {
    {"control", {400, 400, 400}},
    {"drought", {450, 450}},
};

struct Expected {
    const char* group;
    size_t n, missing;
    double mean, sd, se, median, q1, q3, ciLow, ciHigh, t, df, p, pHolm;
};

// Printed by reference_statistics.py.
const Expected kFvFmExpected[] = {
    {"control", 6, 1, 0.805, 0.018708286933869707, 0.0076376261582597333, 0.805, 0.7925, 0.8175,
     0.78536685693019675, 0.82463314306980325, kNaN, kNaN, kNaN, kNaN},
    {"drought", 5, 0, 0.694, 0.047222875812470379, 0.021118712081942876, 0.7, 0.69, 0.71,
     0.63536505521200818, 0.75263494478799182, -4.942698755214444, 5.0457122326895694,
     0.0042061206111926259, 0.0084122412223852519},
    {"heat", 7, 0, 0.77142857142857143, 0.030237157840738178, 0.011428571428571429, 0.77, 0.75,
     0.795, 0.7434638645583432, 0.79939327829879966, -2.4423137574130325, 10.131186912006356,
     0.034421330200394454, 0.034421330200394454},
    {"single", 1, 0, 0.66, kNaN, kNaN, 0.66, 0.66, 0.66, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
    {"flat", 3, 0, 0.5, 0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 0.5, -39.933873913186606, 5.0,
     0.00000018564497936073244, 0.00000055693493808219732},
    {"empty", 0, 2, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
};
const Expected kFoExpected[] = {
    {"control", 3, 0, 400, 0, 0, 400, 400, 400, 400, 400, kNaN, kNaN, kNaN, kNaN},
    {"drought", 2, 0, 450, 0, 0, 450, 450, 450, 450, 450, kNaN, kNaN, kNaN, kNaN},
};

void expectRows(const TParameterStatistics& table, std::span<const Expected> expected) {
    ASSERT_EQ(table.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const TGroupRow& row = table.rows[i];
        SCOPED_TRACE(e.group);
        EXPECT_EQ(row.group, e.group);
        EXPECT_EQ(row.summary.n, e.n);
        EXPECT_EQ(row.summary.missing, e.missing);
        expectFigure(row.summary.mean, e.mean, "mean");
        expectFigure(row.summary.sd, e.sd, "sd");
        expectFigure(row.summary.se, e.se, "se");
        expectFigure(row.summary.median, e.median, "median");
        expectFigure(row.summary.q1, e.q1, "q1");
        expectFigure(row.summary.q3, e.q3, "q3");
        expectFigure(row.summary.ciLow, e.ciLow, "ci_low");
        expectFigure(row.summary.ciHigh, e.ciHigh, "ci_high");
        EXPECT_EQ(row.compared, i != 0);  // every group but the control
        expectFigure(row.test.t, e.t, "t");
        expectFigure(row.test.df, e.df, "df");
        expectFigure(row.test.p, e.p, "p");
        expectFigure(row.pHolm, e.pHolm, "p_holm");
    }
}

TEST(GroupStatistics, AgreeWithTheIndependentlyWorkedFigures) {
    const TParameterStatistics fvFm = compareGroups("Fv/Fm", kFvFm, 0);
    expectRows(fvFm, kFvFmExpected);
    // Over the five groups with values; the empty group takes no part.
    expectFigure(fvFm.anova.f, 56.302737562199053, "F");
    expectFigure(fvFm.anova.dfBetween, 4, "df between");
    expectFigure(fvFm.anova.dfWithin, 17, "df within");
    expectFigure(fvFm.anova.p, 0.0000000013890735983808925, "p of F");
}

TEST(GroupStatistics, WithoutAnySpreadTAndFAreUndefined) {
    const TParameterStatistics fo = compareGroups("Fo", kFo, 0);
    expectRows(fo, kFoExpected);
    expectFigure(fo.anova.f, kNaN, "F");
    expectFigure(fo.anova.p, kNaN, "p of F");
    EXPECT_EQ(fo.anova.dfBetween, 1);
    EXPECT_EQ(fo.anova.dfWithin, 3);
}

TEST(GroupStatistics, WithoutAControlNothingIsTestedAndTheAnovaStands) {
    const TParameterStatistics fvFm = compareGroups("Fv/Fm", kFvFm, std::nullopt);
    for (const TGroupRow& row : fvFm.rows) {
        EXPECT_FALSE(row.compared) << row.group;
        EXPECT_TRUE(std::isnan(row.pHolm));
    }
    expectFigure(fvFm.anova.f, 56.302737562199053, "F");
}

TEST(Statistics, HolmAsRsPAdjustLeavingUndefinedOnesOut) {
    // p.adjust(c(0.01, NA, 0.04, 0.03, 0.5), "holm") = 0.04 NA 0.09 0.09 0.5
    const std::vector<double> adjusted = holmAdjust(std::vector{0.01, kNaN, 0.04, 0.03, 0.5});
    const double expected[] = {0.04, kNaN, 0.09, 0.09, 0.5};
    for (size_t i = 0; i < adjusted.size(); ++i)
        expectFigure(adjusted[i], expected[i], "adjusted p");
    // Never above 1.
    EXPECT_EQ(holmAdjust(std::vector{0.6, 0.7}), (std::vector{1.0, 1.0}));
    EXPECT_TRUE(holmAdjust(std::vector<double>{}).empty());
}

// The quartiles come from partial selections; on many sizes and with ties they are the ones
// of the sorted sample.
TEST(Statistics, QuartilesBySelectionAreThoseOfTheSortedSample) {
    std::mt19937 random(3);
    for (size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 10u, 101u, 1000u, 20001u}) {
        for (int kind : {0, 1, 2}) {  // spread, ties, one far outlier
            std::vector<double> values(n);
            for (double& v : values)
                v = kind == 1 ? double(random() % 5) : std::ldexp(double(random()), -20);
            if (kind == 2) values[n / 2] = 1e300;
            std::vector<double> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            const TSummary s = summarize(values);
            SCOPED_TRACE(testing::Message() << "n " << n << " kind " << kind);
            EXPECT_EQ(s.q1, quantileOfSorted(sorted, 0.25));
            EXPECT_EQ(s.median, quantileOfSorted(sorted, 0.5));
            EXPECT_EQ(s.q3, quantileOfSorted(sorted, 0.75));
        }
    }
}

}  // namespace
}  // namespace verdimet
