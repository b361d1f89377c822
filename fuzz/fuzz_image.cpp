// A memory image as a download brings it: the current record class made from the bytes (which
// counts their measurements and collects their ALAI references), the record view's walk into
// measured values with every protocol measurement decoded and computed with the shipped
// formulas, and every value's grid column and cell prepared.
#include "data/record_walk.h"
#include "data/records.h"
#include "fuzz_support.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    fuzz::loadFormulaLibrary();
    ko::TRef<TVmData> record =
        createRecordForFormat(14, std::vector<uint8_t>(data, data + size), nullptr);
    TRecordWalk walk(record->as<TVerdimetRecord10a>());
    try {
        walk.walkRecord();
    } catch (const ko::Exception&) {
        // An invalid image ends the walk with an error; the values before it stay.
    }
    for (const auto& value : walk.values()) {
        try {
            walk.columnText(*value);
            value->cellContent();
        } catch (const ko::Exception&) {
            // A nitrogen reading without its calibration names the fault instead.
        }
    }
    return 0;
}
