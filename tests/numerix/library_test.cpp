#include "numerix/library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerix_test_support.h"

using numerix_test::Case;
using numerix_test::expectCases;
using numerix_test::LibraryEngine;
using numerix_test::run;

namespace ko {
namespace {

const char kFloatError[] = "TNumerix::evaluate -> floating point error in function ";

TEST(NumerixLibraryTest, Arithmetic) {
    LibraryEngine engine;
    const std::string huge = "1" + std::string(300, '0');  // 1e300
    expectCases(engine, {
                            {"7/0", "0"},
                            {"0/0", "0"},
                            {"7/2", "3.5"},
                            {"10^300/0.1^300", "0"},  // the division overflows: 0 as for b = 0
                            {"round(2.5)", "3"},
                            {"round(-2.5)", "TNumerix::evaluate error in function -"},
                            {"round(0-2.5)", "-2"},
                            {"round(0-2.6)", "-3"},
                            {"trunc(0-0.5)", "-1"},
                            {"trunc(0-1.5)", "-2"},
                            {"trunc(2.9)", "2"},
                            {"2 ms", "2000"},
                            {"1 s", "1e+06"},
                            {"3 us", "3"},
                            {"1.5ms+2", "1502"},  // units bind tightest
                            {"1<2+1", "2"},
                            {"2*3<7", "1"},
                            {"3==3", "1"},
                            {"3==4", "0"},
                            {"4>3", "1"},
                            {"3>3", "0"},
                            {"3<3", "0"},
                            {"3>=3", "1"},
                            {"3<=3", "1"},
                            {"4<=3", "0"},
                            {"3 = 4", ""},  // writing into a literal has no lasting effect
                            {huge + "*" + huge, kFloatError + std::string("*")},
                            {huge + "*" + huge + "-1", kFloatError + std::string("*")},
                            {"0-" + huge + "*" + huge, kFloatError + std::string("*")},
                        });
}

TEST(NumerixLibraryTest, Power) {
    LibraryEngine engine;
    expectCases(
        engine,
        {
            {"2^10", "1024"},
            {"0^0", "1"},
            {"0^3", "0"},
            {"(0-2)^3", "-8"},  // integral powers allow a negative base
            {"(0-2)^(0-2)", "0.25"},
            {"4^0.5", "2"},
            {"2^0.5^2", "2"},
            {"(0-1)^2147483647", "-1"},
            {"0.5^2000", "0"},                       // underflow is no error
            {"1.0000001^2000000000", "7.2259e+86"},  // by squaring, without 2e9 steps
            {"(0-8)^(1/3)", kFloatError + std::string("^")},
            {"0^(0-1)", kFloatError + std::string("^")},
            {"0^(0-0.5)", kFloatError + std::string("^")},
            {"10^400", kFloatError + std::string("^")},
            {"10^(0-400)", kFloatError + std::string("^")},  // the product overflowed on the way
            {"0.1^(0-400)", kFloatError + std::string("^")},
            {"10^5000", kFloatError + std::string("^")},
        });

    // Exponents applied by squaring land on the same power as the multiplication they replace.
    engine.evaluate("1.1^1025 / 1.1^1024");
    TDoubleVar* ratio = nullptr;
    ASSERT_TRUE(engine.popDouble(ratio));
    EXPECT_NEAR(ratio->value, 1.1, 1e-11);
    ratio->release();
}

TEST(NumerixLibraryTest, ComparisonsWithNaN) {
    LibraryEngine engine;
    engine.setVariable("n", new TDoubleVar(std::numeric_limits<double>::quiet_NaN()));
    expectCases(engine, {
                            {"n==1", "1"},
                            {"n<1", "1"},
                            {"n<=1", "1"},
                            {"n>1", "0"},
                            {"n>=1", "0"},
                            {"1<n", "1"},
                            {"n+1", "nan"},
                            {"n^2", "nan"},
                            {"n^0", "1"},
                            {"round n", "nan"},
                        });
}

// The measured curve of the examples: values 1, 5, 5, 2 at 0, 10, 20 and 30 microseconds; each
// test runs on curves of number objects and again on curves of plain numbers.
class NumerixSeriesTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        engine.setSeries("F", {{0, 1}, {10, 5}, {20, 5}, {30, 2}}, GetParam());
        engine.setSeries("N", {{0, -3}, {10, -1}, {20, -2}}, GetParam());
        engine.setSeries("E", {}, GetParam());
        engine.evaluate("before = 0-100, beyond = 10^20");
    }
    double value(const std::string& expression) {
        engine.evaluate(expression);
        TDoubleVar* result = nullptr;
        EXPECT_TRUE(engine.popDouble(result)) << expression;
        EXPECT_TRUE(engine.stack().empty()) << expression;
        double v = result ? result->value : std::nan("");
        if (result) result->release();
        return v;
    }
    LibraryEngine engine;
};

TEST_P(NumerixSeriesTest, FunctionsOfTheCurve) {
    const std::pair<const char*, double> cases[] = {
        {"max(F)", 10},           // the first of two equal maxima
        {"maxi(F, 25, 15)", 20},  // the window's ends in either order
        {"maxi(F, 15, 25)", 20},
        {"maxi(F, 10, 20)", 10},  // both ends belong to the window
        {"maxi(F, 31, 40)", 31},  // no sample in the window: its start
        {"maxi(N, 0, 30)", 0},    // nothing above the smallest positive number
        {"maxi(N, 5, 30)", 5},
        {"maxi(F,-5,5)", 5},  // the sign after the comma is lost: maxi(F, 5, 5)
        {"F{14}", 5},
        {"F{26}", 2},
        {"F{15}", 5},  // a tie takes the later sample
        {"F{before}", 1},
        {"F{10 us}", 5},
        {"F{1 s}", 2},
        {"F{beyond}", 2},  // times beyond 32 bits are held to the range
        {"average(F, 0, 20)", 11.0 / 3},
        {"average(F, 30, 0)", 0},    // from after to
        {"average(F, 14, 16)", 5},   // both ends on the same sample
        {"integral(F, 0, 30)", 85},  // the segment from time 0 is not counted
        {"integral(F, 10, 30)", 85},
        {"integral(F, 10, 20)", 50},
        {"integral(F, 20, 20)", 0},
        {"integral(F, 30, 0)", 0},  // from after to
        {"integral(F, 2.9 ms - 2890, 1 s)", 85},
    };
    for (auto [expression, expected] : cases)
        EXPECT_DOUBLE_EQ(value(expression), expected) << expression;
}

TEST_P(NumerixSeriesTest, IntegralAfterATimeOtherThanZero) {
    engine.setSeries("G", {{5, 1}, {10, 3}, {20, 3}}, GetParam());
    EXPECT_DOUBLE_EQ(value("integral(G, 0, 20)"), 40);  // (1+3)/2*5 + 3*10
}

TEST_P(NumerixSeriesTest, ASampleIsSharedWithTheCurve) {
    EXPECT_EQ(run(engine, "F{20} = 7"), "");
    EXPECT_DOUBLE_EQ(value("F{20}"), 7);
    EXPECT_DOUBLE_EQ(value("max(F)"), 20);
    EXPECT_DOUBLE_EQ(value("average(F, 0, 30)"), 15.0 / 4);
    EXPECT_DOUBLE_EQ(value("maxi(F, 0, 30)"), 20);
    EXPECT_EQ(engine.variable("F")->typeName(), "map[double]");
}

INSTANTIATE_TEST_SUITE_P(NumberObjectsOrPlainNumbers, NumerixSeriesTest, ::testing::Bool());

TEST_P(NumerixSeriesTest, OperandsOfTheWrongKind) {
    expectCases(
        engine,
        {
            {"max(E)", "TNumerix::evaluate error in function max"},  // an empty curve is a "map"
            {"E{3}", "TNumerix::evaluate error in function {"},
            {"average(E, 0, 1)", "TNumerix::evaluate error in function average"},
            {"max(3)", "TNumerix::evaluate error in function max"},
            {"integral(F, 1)", "TNumerix::evaluate error in function integral"},
            {"maxi(F, 1, x)", "TNumerix::evaluate error in function maxi"},
            {"F + 1", "TNumerix::evaluate error in function +"},
            {"round F", "TNumerix::evaluate error in function round"},
        });
}

TEST(NumerixTimeTest, NumbersBecomeTimesByTruncation) {
    const std::pair<double, int32_t> cases[] = {
        {2.9, 2},
        {-1.9, -1},
        {2147483647.5, 2147483647},
        {1e20, 2147483647},
        {-1e20, -2147483647 - 1},
        {std::numeric_limits<double>::infinity(), 2147483647},
        {std::nan(""), 0},
    };
    for (auto [number, time] : cases)
        EXPECT_EQ(timeFromNumber(number), time) << number;
}

}  // namespace
}  // namespace ko
