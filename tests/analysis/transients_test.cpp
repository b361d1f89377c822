// The normalisations on a transient of the simulator's leaf model, measured with the shipped
// OJIP program and computed with the shipped JIP-test formulas: the curves must agree with the
// figures of the grid. Then group means, SD bands and difference curves on hand-made curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/document_measurements.h"
#include "analysis/transients.h"
#include "data/formula_test_support.h"
#include "sim/leaf_model.h"
#include "sim/protocol_run.h"

namespace verdimet {
namespace {

// Stands for a missing result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A measured OJIP rise of a leaf with these traits, decoded and computed as the grid does.
std::unique_ptr<TMeasureValue> measuredLeaf(TFormulaList& library, const sim::TLeafTraits& traits,
                                            uint64_t seed) {
    // The same random source drives both the leaf and the run, so one seed always gives the same
    // readings.
    sim::TRandom random(seed);
    sim::TLeafModel leaf(traits, random);
    const TProtocol& ojip = formula_testing::shippedProgram(library, "OJIP");
    std::vector<int32_t> readings;
    // Each command's readings are appended in order to form one sample list.
    for (const sim::TCommandReadings& command : sim::runProtocol(ojip, leaf, random))
        readings.insert(readings.end(), command.values.begin(), command.values.end());
    auto value = formula_testing::measured(ojip, readings);
    formula_testing::computeWith(library, *value);
    return value;
}

// A missing result reads as NaN.
double result(const TMeasureValue& value, const char* name) {
    return formula_testing::resultOf(value, name).value_or(kNaN);
}

// The sample the formulas read for F{t}: the one nearest to t.
size_t sampleNearest(const TCurve& curve, double timeUs) {
    size_t best = 0;
    for (size_t i = 0; i < curve.timeUs.size(); ++i)
        if (std::abs(curve.timeUs[i] - timeUs) < std::abs(curve.timeUs[best] - timeUs)) best = i;
    return best;
}

// Converts times and samples to double and checks that the normalisation reports no failure.
TCurve normalised(const TMeasureValue& value, TNormalisation normalisation) {
    const std::vector<double> times(value.times.begin(), value.times.end());
    const std::vector<double> signal(value.samples.begin(), value.samples.end());
    TNormalisedCurve out = normalise(times, signal, riseLevels(value), normalisation);
    EXPECT_EQ(out.failure, "");
    return out.curve;
}

TEST(Normalisation, CurvesOfALeafModelRiseAgreeWithItsOwnResults) {
    auto library = formula_testing::shippedLibrary();
    sim::TLeafTraits traits;
    traits.fo = 480, traits.fvFm = 0.8, traits.vj = 0.5, traits.vi = 0.85;
    const auto value = measuredLeaf(*library, traits, 17);
    const double fo = result(*value, "Fo"), fk = result(*value, "F300");
    const double fj = result(*value, "FJ"), fm = result(*value, "Fm");
    // O < K < J < P makes every span used below positive, so no normalisation divides by zero.
    ASSERT_LT(fo, fk);
    ASSERT_LT(fk, fj);
    ASSERT_LT(fj, fm);
    // The rise levels are exactly the Fo, F300, FJ and Fm results.
    const TRiseLevels levels = riseLevels(*value);
    EXPECT_EQ(levels.fo, fo);
    EXPECT_EQ(levels.fk, fk);
    EXPECT_EQ(levels.fj, fj);
    EXPECT_EQ(levels.fm, fm);

    const TCurve raw = normalised(*value, TNormalisation::raw);
    const TCurve ffm = normalised(*value, TNormalisation::fOverFm);
    const TCurve v = normalised(*value, TNormalisation::v);
    const TCurve wok = normalised(*value, TNormalisation::wOK);
    const TCurve woj = normalised(*value, TNormalisation::wOJ);
    const size_t o = sampleNearest(raw, 20), k = sampleNearest(raw, 300);
    const size_t j = sampleNearest(raw, 2000), i = sampleNearest(raw, 30000);
    const size_t p = sampleNearest(raw, result(*value, "tFm") * 1000);
    // The raw curve is the signal itself, so its O and P samples are Fo and Fm exactly.
    ASSERT_EQ(raw.value[o], fo);
    ASSERT_EQ(raw.value[p], fm);

    struct Case {
        const char* what;
        double curve, grid;
    };
    // Each curve value at a feature point must equal the grid's result for it. For example, V = (F
    // − Fo)/(Fm − Fo) is 0 at O and 1 at P, and W_OJ at K is WK.
    const Case cases[] = {
        {"F/Fm at P is 1", ffm.value[p], 1},
        {"F/Fm at O is Fo/Fm", ffm.value[o], result(*value, "Fo/Fm")},
        {"V at O is 0", v.value[o], 0},
        {"V at P is 1", v.value[p], 1},
        {"V at J is VJ", v.value[j], result(*value, "VJ")},
        {"V at I is VI", v.value[i], result(*value, "VI")},
        {"V at K is VK", v.value[k], result(*value, "VK")},
        {"W_OK at K is 1", wok.value[k], 1},
        {"W_OJ at J is 1", woj.value[j], 1},
        {"W_OJ at K is WK", woj.value[k], result(*value, "WK")},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve, c.grid, 1e-12) << c.what;

    // The model's leaf shows through: its yield, and V rising through its J level to the peak.
    EXPECT_NEAR(result(*value, "Fv/Fm"), traits.fvFm, 0.03);
    EXPECT_NEAR(v.value[j], traits.vj, 0.1);
    // V peaks at exactly 1, at P.
    EXPECT_EQ(*std::max_element(v.value.begin(), v.value.end()), 1.0);
}

TEST(Normalisation, ALevelThatIsMissingOrSpansNothingIsSaid) {
    const std::vector<double> times = {10, 20, 30}, signal = {400, 900, 1500};
    struct Case {
        TRiseLevels levels;
        TNormalisation normalisation;
        const char* failure;
    };
    // A missing level or a zero span is reported as text. The raw curve needs no levels, so NaN
    // levels still give no failure.
    const Case cases[] = {
        {{kNaN, 700, 900, 1500}, TNormalisation::v, "its result Fo is missing or not finite"},
        {{400, kNaN, 900, 1500}, TNormalisation::wOK, "its result F300 is missing or not finite"},
        {{400, 700, 400, 1500}, TNormalisation::wOJ, "FJ - Fo is 0"},
        {{400, 700, 900, 0}, TNormalisation::fOverFm, "Fm is 0"},
        {{kNaN, kNaN, kNaN, kNaN}, TNormalisation::raw, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(normalisationName(c.normalisation));
        EXPECT_EQ(normalise(times, signal, c.levels, c.normalisation).failure, c.failure);
    }
    // Sample times must rise strictly from above 0; the repeated 10 does not rise.
    EXPECT_EQ(normalise(std::vector<double>{10, 10, 30}, signal, {}, TNormalisation::raw).failure,
              "its sample times do not rise from above 0");
}

TEST(MeanCurve, SameTimesGiveMeanAndSdPointByPoint) {
    const std::vector<TCurve> curves = {{{10, 100, 1000}, {0, 0.5, 1}},
                                        {{10, 100, 1000}, {0, 0.7, 1}},
                                        {{10, 100, 1000}, {0, 0.9, 1}}};
    const TMeanCurve mean = meanCurve(curves);
    EXPECT_FALSE(mean.interpolated);
    EXPECT_EQ(mean.curves, 3u);
    EXPECT_EQ(mean.timeUs, (std::vector<double>{10, 100, 1000}));
    // The mean of 0.5, 0.7 and 0.9 is 0.7. The sample SD is sqrt((0.04 + 0 + 0.04) / 2) = 0.2.
    EXPECT_NEAR(mean.mean[1], 0.7, 1e-15);
    EXPECT_NEAR(mean.sd[1], 0.2, 1e-15);
    EXPECT_EQ(mean.sd[0], 0);
    // One curve has no SD.
    EXPECT_TRUE(std::isnan(meanCurve(std::span(curves).first(1)).sd[1]));
}

TEST(MeanCurve, OtherSampleTimesAreInterpolatedOnLogTimeWhereAllOverlap) {
    // The second curve is sampled at 10 and 1000 us only: at 100 us, halfway on log time.
    const std::vector<TCurve> curves = {{{1, 10, 100, 1000, 5000}, {0, 1, 2, 3, 4}},
                                        {{10, 1000}, {1, 5}}};
    // The mean is taken only where every curve has data (10 to 1000 us), at the first curve's
    // times in that range.
    const TMeanCurve mean = meanCurve(curves);
    EXPECT_TRUE(mean.interpolated);
    EXPECT_EQ(mean.timeUs, (std::vector<double>{10, 100, 1000}));
    EXPECT_NEAR(mean.mean[0], 1, 1e-15);
    // log10 of 100 is halfway between 1 and 3, so the second curve gives 1 + (5 − 1)/2 = 3 there.
    // The mean is (2 + 3)/2.
    EXPECT_NEAR(mean.mean[1], (2 + 3) / 2.0, 1e-12);
    EXPECT_NEAR(mean.mean[2], 4, 1e-15);
    // sqrt(10 × 1000) is 100, the same halfway point.
    EXPECT_NEAR(valueAtLogTime(curves[1], std::sqrt(10.0 * 1000)), 3, 1e-12);
    // 5000 us is past the curve's last sample, so there is no value.
    EXPECT_TRUE(std::isnan(valueAtLogTime(curves[1], 5000)));
}

TEST(DifferenceCurve, GroupMeanLessControlMeanAtTheGroupsTimes) {
    const TMeanCurve control = meanCurve(std::vector<TCurve>{{{10, 100, 1000}, {0, 0.4, 1}}});
    const TMeanCurve same = meanCurve(std::vector<TCurve>{{{10, 100, 1000}, {0, 0.5, 1}}});
    const TDifferenceCurve direct = differenceCurve(same, control);
    EXPECT_FALSE(direct.interpolated);
    // 0.5 − 0.4 at 100 us.
    EXPECT_NEAR(direct.value[1], 0.1, 1e-15);

    const TMeanCurve other =
        meanCurve(std::vector<TCurve>{{{5, 31.6227766016838, 10000}, {0, 0.3, 1}}});
    const TDifferenceCurve interpolated = differenceCurve(other, control);
    EXPECT_TRUE(interpolated.interpolated);
    // Only where the control has a curve: 31.6 us, halfway between 10 and 100 on log time.
    ASSERT_EQ(interpolated.timeUs.size(), 1u);
    EXPECT_NEAR(interpolated.value[0], 0.3 - 0.2, 1e-12);
}

}  // namespace
}  // namespace verdimet
