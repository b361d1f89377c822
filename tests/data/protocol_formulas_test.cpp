// The shipped quenching, light-curve and chained formula documents on the shipped programs,
// with readings chosen so that every phase is told apart, against values worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "data/formula_list.h"
#include "formula_test_support.h"

namespace verdimet {
namespace {

using formula_testing::Expected;
using formula_testing::expectResults;
using formula_testing::resultOf;

// A QY step's four readings giving the samples a and b (the second reading of each pair is
// the background, 0 here).
void addQy(std::vector<int32_t>& readings, int32_t a, int32_t b) {
    readings.insert(readings.end(), {a, 0, b, 0});
}
void addFt(std::vector<int32_t>& readings, int32_t a) {
    readings.insert(readings.end(), {a, 0});
}

// Phases 1 .. count of a program, each a QY step giving Ft = ft(k) and Fm' = fm(k), after an
// FT flash when the program has one; their results are named with the tag and k ("Ft_L3").
struct Phases {
    const char* tag;
    int count;
    bool flash;
    std::function<int32_t(int)> ft, fm;
};

void addPhases(std::vector<int32_t>& readings, const Phases& phases) {
    for (int k = 1; k <= phases.count; ++k) {
        if (phases.flash) addFt(readings, 700 + k);  // not used by the formulas
        addQy(readings, phases.ft(k), phases.fm(k));
    }
}

// Every phase's readings come from its own QY step, and no phase follows the last.
void expectPhases(const TMeasureValue& value, const Phases& phases) {
    const std::string ft = std::string("Ft_") + phases.tag, fm = std::string("Fm'_") + phases.tag;
    for (int k = 1; k <= phases.count; ++k) {
        EXPECT_EQ(resultOf(value, ft + std::to_string(k)), phases.ft(k)) << phases.tag << k;
        EXPECT_EQ(resultOf(value, fm + std::to_string(k)), phases.fm(k)) << phases.tag << k;
    }
    EXPECT_FALSE(resultOf(value, ft + std::to_string(phases.count + 1))) << phases.tag;
}

std::vector<std::string> namesStartingWith(const TMeasureValue& value, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& result : value.results)
        if (result.name.str().rfind(prefix, 0) == 0) names.push_back(result.name);
    return names;
}

TEST(ProtocolFormulasTest, QuenchingPhasesAreIndexedGroupsOverTheirTimes) {
    auto library = formula_testing::shippedLibrary();
    // Dark Fo 500 and Fm 2500, six light phases, four recovery steps in the dark.
    const Phases light{"L", 6, true, [](int k) { return 1000 + 10 * k; },
                       [](int k) { return 2000 - 100 * k; }};
    const Phases recovery{"D", 4, false, [](int k) { return 520 + k; },
                          [](int k) { return 2000 + 100 * k; }};
    std::vector<int32_t> readings;
    addQy(readings, 500, 2500);
    addPhases(readings, light);
    addPhases(readings, recovery);
    auto value =
        formula_testing::measured(formula_testing::shippedProgram(*library, "NPQ1"), readings);
    formula_testing::computeWith(*library, *value);

    expectPhases(*value, light);
    expectPhases(*value, recovery);
    EXPECT_EQ(namesStartingWith(*value, "QY_"),
              (std::vector<std::string>{"QY_L1", "QY_L2", "QY_L3", "QY_L4", "QY_L5", "QY_L6",
                                        "QY_D1", "QY_D2", "QY_D3", "QY_D4"}));
    // Phase 1: Ft 1010, Fm' 1900; Fo' = 500/(0.8 + 500/1900) = 47500/101.
    // Phase 6: Ft 1060, Fm' 1400; Fo' = 500/(0.8 + 500/1400) = 35000/81.
    const double fo1 = 47500.0 / 101, fo6 = 35000.0 / 81;
    expectResults(*value, {
                              {"Fo", 500},
                              {"Fm", 2500},
                              {"Fv", 2000},
                              {"Fv/Fm", 0.8},
                              {"QY_L1", 890.0 / 1900},
                              {"NPQ_L1", 600.0 / 1900},
                              {"Fo'_L1", fo1},
                              {"qP_L1", 890 / (1900 - fo1)},
                              {"qN_L1", 1 - (1900 - fo1) / 2000},
                              {"qL_L1", 890 / (1900 - fo1) * fo1 / 1010},
                              {"Rfd_L1", 1490.0 / 1010},
                              {"QY_L6", 340.0 / 1400},
                              {"NPQ_L6", 1100.0 / 1400},
                              {"Fo'_L6", fo6},
                              {"qP_L6", 340 / (1400 - fo6)},
                              {"qN_L6", 1 - (1400 - fo6) / 2000},
                              {"Rfd_L6", 1440.0 / 1060},
                              {"QY_D1", 1579.0 / 2100},
                              {"NPQ_D1", 400.0 / 2100},
                              {"QY_D4", 1876.0 / 2400},
                              {"NPQ_D4", 100.0 / 2400},
                          });
    // The times are helpers, not results to show; everything else is shown.
    const std::regex helper("[TR][0-9]+|tFm'_[LD][0-9]+");
    for (const auto& result : value->results)
        EXPECT_EQ(result.visible, !std::regex_match(result.name.str(), helper)) << result.name;
}

TEST(ProtocolFormulasTest, LightCurveStepsGiveYieldsAndRelativeElectronTransport) {
    auto library = formula_testing::shippedLibrary();
    // Dark Fo 400 and Fm 2000, seven steps of rising light.
    const Phases steps{"L", 7, true, [](int k) { return 600 + 50 * k; },
                       [](int k) { return 1900 - 100 * k; }};
    std::vector<int32_t> readings;
    addQy(readings, 400, 2000);
    addPhases(readings, steps);
    auto value =
        formula_testing::measured(formula_testing::shippedProgram(*library, "LC1"), readings);
    formula_testing::computeWith(*library, *value);
    expectPhases(*value, steps);
    // Step 1 under 16 of 255 of the red light, step 7 under all of it.
    expectResults(*value, {
                              {"Fv/Fm", 0.8},
                              {"QY_L1", 1150.0 / 1800},
                              {"NPQ_L1", 200.0 / 1800},
                              {"rETR_L1", 1150.0 / 1800 * 1600 / 255},
                              {"QY_L7", 250.0 / 1200},
                              {"NPQ_L7", 800.0 / 1200},
                              {"rETR_L7", 250.0 / 1200 * 100},
                          });
}

TEST(ProtocolFormulasTest, TheChainHandsTheDarkLevelsToTheLightProtocol) {
    auto library = formula_testing::shippedLibrary();
    const TProtocol& dark = formula_testing::shippedProgram(*library, "QY-DARK");
    const TProtocol& light = formula_testing::shippedProgram(*library, "QY-LIGHT");
    std::vector<int32_t> darkReadings, lightReadings;
    addQy(darkReadings, 450, 2250);
    addFt(lightReadings, 1100);
    addQy(lightReadings, 1080, 1500);

    auto chain = formula_testing::measured(light, lightReadings,
                                           formula_testing::withReadings(dark, darkReadings));
    formula_testing::computeWith(*library, *chain);
    expectResults(*chain->previous, {{"Fo", 450}, {"Fm", 2250}, {"Fv/Fm", 0.8}});
    // Ft 1100 (the flash after a minute of light), Fm' 1500;
    // Fo' = 450/(1800/2250 + 450/1500) = 4500/11, Fm' - Fo' = 12000/11.
    expectResults(*chain, {
                              {"Ft", 1100},
                              {"Fm'", 1500},
                              {"QY", 400.0 / 1500},
                              {"NPQ", 0.5},
                              {"Fo'", 4500.0 / 11},
                              {"qP", 11.0 / 30},
                              {"qN", 13.0 / 33},
                              {"qL", 3.0 / 22},
                          });

    // Measured alone it has no dark levels: the yield only.
    auto alone = formula_testing::measured(light, lightReadings);
    formula_testing::computeWith(*library, *alone);
    std::vector<std::string> names;
    for (const auto& result : alone->results)
        names.push_back(result.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ft", "Fm'", "QY"}));
}

}  // namespace
}  // namespace verdimet
