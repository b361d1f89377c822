// GPS logger files: the fixes read from either variant, matched to times, and stored and read
// back with a record.
#include <cstdlib>

#include "data/gpsdata.h"
#include "fuzz_support.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    fuzz::TInputStream in(data, size);
    TGPSData log;
    log.readLogFile(in, 2);
    for (const TGPSData::DATA& fix : log.fixes()) {
        log.positionText(fix.time);
        log.positionText(fix.time + 30);
    }
    ko::TMStream stored;
    log.save(stored);
    stored.seek(0, ko::TStream::fromStart);
    TGPSData loaded;
    try {
        loaded.load(stored);
    } catch (const ko::Exception&) {
        std::abort();  // the record's own GPS log must read back
    }
    return 0;
}
