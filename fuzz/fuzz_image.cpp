// A memory image as a download brings it: the current record class made from the bytes (which
// counts their measurements and collects their ALAI references), then the record view's walk
// into measured values with every protocol measurement decoded and computed with the shipped
// formulas, and every value's grid column and cell prepared.
#include "data/records.h"
#include "fuzz_support.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    ko::TRef<TVmData> record =
        createRecordForFormat(14, std::vector<uint8_t>(data, data + size), nullptr);
    fuzz::walkAndShow(*record->as<TVerdimetRecord10a>());
    return 0;
}
