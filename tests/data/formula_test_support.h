// Helpers of the formula tests: the configuration shipped in the source tree, and measured
// values made from its programs with readings given by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/formula_list.h"
#include "data/measure_value.h"

namespace formula_testing {

// The formula library of the configuration in the source tree.
inline std::unique_ptr<verdimet::TFormulaList> shippedLibrary() {
    auto list = std::make_unique<verdimet::TFormulaList>();
    list->load(verdimet::catalogueFile(VERDIMET_SOURCE_DIR));
    return list;
}

// The shipped reference program of that name; fails the test when there is none.
inline const verdimet::TProtocol& shippedProgram(const verdimet::TFormulaList& list,
                                                 const std::string& name) {
    for (int i = 0; i < list.count(); ++i)
        if (list.protocol(i).name() == name) return list.protocol(i);
    ADD_FAILURE() << "no shipped protocol " << name;
    return list.protocol(0);
}

// One tag-13 data entry holding the readings in the order the program takes them (a series
// takes one reading per sample, an FT flash two and a QY step four; the sample is the first
// of each pair less the second).
inline std::vector<uint8_t> wideBlock(const std::vector<int32_t>& readings) {
    std::vector<uint8_t> bytes;
    for (int32_t v : readings)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(uint32_t(v) >> shift));
    return bytes;
}

// A measured value of the protocol holding those readings, not yet decoded; with a previous
// value it continues that one's measurement (a protocol chain).
inline std::unique_ptr<verdimet::TMeasureValue> withReadings(
    const verdimet::TProtocol& protocol, const std::vector<int32_t>& readings,
    std::unique_ptr<verdimet::TMeasureValue> previous = nullptr) {
    auto value = previous ? std::make_unique<verdimet::TMeasureValue>(protocol, std::move(previous))
                          : std::make_unique<verdimet::TMeasureValue>(0, protocol);
    const std::vector<uint8_t> block = wideBlock(readings);
    value->addBlock(13, block.data(), int(block.size()));
    return value;
}

// The same, decoded into its transient (the previous values' too).
inline std::unique_ptr<verdimet::TMeasureValue> measured(
    const verdimet::TProtocol& protocol, const std::vector<int32_t>& readings,
    std::unique_ptr<verdimet::TMeasureValue> previous = nullptr) {
    auto value = withReadings(protocol, readings, std::move(previous));
    value->parseData(false);
    return value;
}

// Computes the value (and its chain) with the documents the library finds for it.
inline void computeWith(verdimet::TFormulaList& list, verdimet::TMeasureValue& value) {
    verdimet::TMeasureValue::TFormulaQueue queue;
    EXPECT_TRUE(list.collect(&value, queue)) << value.title() << " not recognised";
    value.compute(queue);
}

inline std::optional<double> resultOf(const verdimet::TMeasureValue& value,
                                      const std::string& name) {
    for (const auto& result : value.results)
        if (result.name == name) return result.value;
    return std::nullopt;
}

// What a formula document should give: a display name and its value worked out by hand.
struct Expected {
    const char* name;
    double value;
};

// Every expected result is there with its value, to 1e-9 relative.
inline void expectResults(const verdimet::TMeasureValue& value,
                          const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
        std::optional<double> got = resultOf(value, e.name);
        if (!got) {
            ADD_FAILURE() << e.name << " missing from " << value.title();
            continue;
        }
        EXPECT_NEAR(*got, e.value, 1e-9 * std::max(1.0, std::abs(e.value))) << e.name;
    }
}

}  // namespace formula_testing
