// The JIP-test of the shipped OJIP formula document, on a synthetic transient whose every
// parameter was worked out by hand.
#include <gtest/gtest.h>

#include "data/formula_list.h"
#include "formula_test_support.h"

namespace verdimet {
namespace {

using formula_testing::Expected;

// A stepped rise over the OJIP program's 470 samples (100 at 10 us from 11 us, 90 at 100 us
// from 1411 us, 90 at 1 ms from 11711 us, 190 at 10 ms from 112011 us):
//   11, 21 us: 400 (O)          31 .. 1001 us: 1000 (K, the F300 sample is at 301 us)
//   1411 .. 10311 us: 1800 (J)  11711 .. 100711 us: 2200 (I)
//   112011 .. 292011 us: 2800   302011 us: 3000 (P, the maximum)   later: 2600
std::vector<int32_t> steppedRise() {
    std::vector<int32_t> samples;
    auto add = [&](int count, int32_t level) { samples.insert(samples.end(), count, level); };
    add(2, 400);
    add(98, 1000);
    add(90, 1800);
    add(90, 2200);
    add(19, 2800);
    add(1, 3000);
    add(170, 2600);
    return samples;
}

// Worked by hand from the steps above (Fv = 2600):
// Area: trapezoids of Fm - F from Fo's sample (21 us) to Fm's (302011 us), in value x us:
//   21..31: (2600+2000)/2*10 = 23000          31..1001: 2000*970 = 1940000
//   1001..1411: (2000+1200)/2*410 = 656000    1411..10311: 1200*8900 = 10680000
//   10311..11711: (1200+800)/2*1400 = 1400000 11711..100711: 800*89000 = 71200000
//   100711..112011: (800+200)/2*11300 = 5650000
//   112011..292011: 200*180000 = 36000000     292011..302011: (200+0)/2*10000 = 1000000
//   sum 128549000, that is 128549 in value x ms.
// VJ = 1400/2600 = 7/13, VI = 1800/2600 = 9/13, VK = 600/2600 = 3/13, Mo = 4*3/13 = 12/13,
// phiPo = 13/15, psiEo = 6/13, Mo/VJ = 12/7, deltaRo = (4/13)/(6/13) = 2/3.
const std::vector<Expected> kJipTest = {
    {"Fo", 400},
    {"F300", 1000},
    {"FJ", 1800},
    {"FI", 2200},
    {"Fm", 3000},
    {"tFm", 302.011},
    {"Area", 128549},
    {"Fv", 2600},
    {"Fv/Fm", 13.0 / 15},
    {"Fo/Fm", 2.0 / 15},
    {"Fv/Fo", 6.5},
    {"VJ", 7.0 / 13},
    {"VI", 9.0 / 13},
    {"VK", 3.0 / 13},
    {"WK", 3.0 / 7},
    {"Mo", 12.0 / 13},
    {"Sm", 128549.0 / 2600},
    {"Ss", 7.0 / 12},
    {"N", 128549.0 / 2600 * 12 / 7},
    {"psiEo", 6.0 / 13},
    {"phiEo", 6.0 / 15},
    {"deltaRo", 2.0 / 3},
    {"phiRo", 4.0 / 15},
    {"ABS/RC", 180.0 / 91},
    {"TRo/RC", 12.0 / 7},
    {"ETo/RC", 72.0 / 91},
    {"REo/RC", 48.0 / 91},
    {"DIo/RC", 24.0 / 91},
    {"RC/ABS", 91.0 / 180},
    {"PI_ABS", 91.0 / 180 * 6.5 * 6 / 7},
    {"PI_total", 91.0 / 180 * 6.5 * 6 / 7 * 2},
};

TEST(JipTest, EveryParameterMatchesTheHandWorkedValues) {
    auto library = formula_testing::shippedLibrary();
    for (const char* name : {"OJIP", "OJIP-R", "OJIP-B"}) {
        SCOPED_TRACE(name);
        auto value = formula_testing::measured(formula_testing::shippedProgram(*library, name),
                                               steppedRise());
        // The sample times the hand working relies on.
        ASSERT_EQ(value->times.size(), 470u);
        EXPECT_EQ(value->times[1], 21);
        EXPECT_EQ(value->times[29], 301);
        EXPECT_EQ(value->times[106], 2011);
        EXPECT_EQ(value->times[208], 29711);
        EXPECT_EQ(value->times[299], 302011);

        formula_testing::computeWith(*library, *value);
        formula_testing::expectResults(*value, kJipTest);

        // Exactly these are shown, in this order; the helpers are hidden.
        std::vector<std::string> shown, expected;
        for (const auto& result : value->results)
            if (result.visible) shown.push_back(result.name);
        for (const Expected& e : kJipTest)
            expected.push_back(e.name);
        EXPECT_EQ(shown, expected);
    }
}

}  // namespace
}  // namespace verdimet
