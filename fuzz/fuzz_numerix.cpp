// Numerix expressions: every line of the input evaluated in turn on one engine with the standard
// library and a measured transient "F", so that names assigned by one line serve the next.
#include <string>

#include "fuzz_support.h"
#include "numerix/library.h"
#include "numerix/numerix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    verdimet::fuzz::initProcess();
    ko::TNumerix engine;
    ko::registerLibrary(engine);
    auto* transient = new ko::TMapVar();
    engine.setVariable("F", transient);
    for (int i = 0; i < 64; ++i)
        transient->add(10 * i + 10, new ko::TDoubleVar(1000 + 37 * (i % 13)));

    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        try {
            engine.evaluate(text.substr(start, end - start));
        } catch (const ko::Exception&) {
        }
        engine.clearStack();
        start = end + 1;
    }
    return 0;
}
