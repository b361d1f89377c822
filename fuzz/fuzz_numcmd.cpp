// Formula documents: a fuzzed document read as XML, its formula set chosen by the names that are
// available, and the formulas computed on a measured transient, as the second of a chain whose
// first measurement used the same document and exported its results.
#include <memory>

#include "data/measure_value.h"
#include "fuzz_support.h"
#include "xml/tree.h"

using namespace verdimet;

namespace {

std::unique_ptr<TMeasureValue> measurement(std::unique_ptr<TMeasureValue> previous) {
    static const uint8_t kProgram[] = {5, 255, 64, 13, 0, 3, 0, 10, 0, 100, 0, 0, 255};
    const TProtocol protocol("OJIP", kProgram, int(sizeof kProgram));
    auto value = previous ? std::make_unique<TMeasureValue>(protocol, std::move(previous))
                          : std::make_unique<TMeasureValue>(0, protocol);
    for (int i = 0; i < 100; ++i) {
        value->times.push_back(10 * i + 20);
        value->samples.push_back(400 + 30 * i - (i * i) / 5);
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    fuzz::TInputStream in(data, size);
    ko::TXmlTree document;
    try {
        document.load(in);
    } catch (const ko::Exception&) {
        return 0;
    }
    std::unique_ptr<TMeasureValue> value = measurement(measurement(nullptr));
    TMeasureValue::TFormulaQueue queue{&document, &document};
    try {
        value->compute(queue);
    } catch (const ko::Exception&) {
    }
    value->cellContent();
    return 0;
}
