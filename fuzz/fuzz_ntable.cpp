// The instrument's N-table reply: the fuzzer's bytes are what an instrument sends after "CT",
// delivered through a pseudo-terminal to the real port and read by the instrument object.
#include <cstdlib>
#include <thread>

#include "device/verdimet.h"
#include "fuzz_support.h"
#include "pty_peer.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    static fuzz::TPtyPeer line;
    static TVerdimet device(&line.port(), "Verdimet-1", "1.4.1.4");
    std::thread instrument([&] { line.answer("CT", data, size); });
    device.readTable();
    instrument.join();
    for (const auto& [id, entry] : device.nTable().entries())
        if (id != entry.ID) std::abort();
    return 0;
}
