// NMEA 0183 logs: the positions of RMC and GGA sentences whose checksums hold, in time order
// and on the globe, and every position interpolated between them on the globe too.
#include "exchange/gps_track.h"
#include "fuzz_support.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    // Every line is judged on its own: no input is refused as a whole.
    fuzz::checkTrack(readNmea(reinterpret_cast<const char*>(data), size));
    return 0;
}
