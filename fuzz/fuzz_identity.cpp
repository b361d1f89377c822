// The instrument's identity and version replies: the tokens that say boot loader and busy, the
// firmware level and image format read from the version, and what they let the program do.
// The input is the identity text, a zero byte, then the version text.
#include <string>

#include "device/verdimet.h"
#include "fuzz_support.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\0');
    const std::string ident = input.substr(0, end);
    const std::string version = end == std::string::npos ? "" : input.substr(end + 1);
    firmwareLevel(version);
    imageFormat(version);
    TVerdimet device(nullptr, ident, version);
    for (int capability = cfDownload; capability <= cfTable; ++capability)
        device.supports(capability);
    device.onlineWindowKind();
    return 0;
}
