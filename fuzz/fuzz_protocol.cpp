// Measuring-protocol programs: the command parser stepping through one program, the comparison
// of two, and the look-up that recognises a measured program among the reference programs.
// The first byte says how many of the following bytes belong to the first program.
#include "data/formula_list.h"
#include "data/protocol.h"
#include "fuzz_support.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    fuzz::loadFormulaLibrary();
    if (size < 1) return 0;
    const size_t first = std::min<size_t>(data[0], size - 1);
    const TProtocol a("a", data + 1, int(first));
    const TProtocol b("b", data + 1 + first, int(size - 1 - first));
    try {
        TProtocolParser parser(&a);
        while (parser.next() != -1) {
        }
    } catch (const ko::Exception&) {
    }
    try {
        compare(a, b);
    } catch (const ko::Exception&) {
    }
    try {
        TFormulaList::instance()->find(a);
    } catch (const ko::Exception&) {
    }
    return 0;
}
