// GPX files: every track and route point read, in time order and on the globe, and every
// position interpolated between them on the globe too.
#include "exchange/gps_track.h"
#include "foundation/log.h"
#include "fuzz_support.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    try {
        fuzz::checkTrack(readGpx(reinterpret_cast<const char*>(data), size));
    } catch (const ko::Exception&) {
        // a file that is no GPX at all
    }
    return 0;
}
