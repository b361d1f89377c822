// The instrument's list of protocols: the fuzzer's bytes are what an instrument sends after
// "GP", delivered through a pseudo-terminal to the real port and read as the control window
// reads them, and compared with what the list parser makes of the same bytes at once.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "device/online_layout.h"
#include "device/serial_stream.h"
#include "fuzz_support.h"
#include "pty_peer.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    static fuzz::TPtyPeer line;
    TSerialStream stream(&line.port());
    std::thread instrument([&] { line.answer("GP", data, size); });
    const TProtocolList list = stream.readProtocols();
    instrument.join();

    TProtocolListParser parser;
    parser.feed(data, size);
    // The port may have given up waiting before the bytes came (the machine is busy): what
    // came is then the parser's first items.
    if (list.items.size() > parser.items().size() ||
        !std::equal(list.items.begin(), list.items.end(), parser.items().begin()))
        std::abort();
    if (list.end == TListEnd::complete &&
        (!parser.finished() || parser.overflowed() || list.items.size() != parser.items().size()))
        std::abort();
    for (const SProtocol& p : list.items) {
        if (p.id == 0 || p.name.size() > kMaxItemText) std::abort();
        startProtocolFrame(p.id);
    }
    columnLayout(int(list.items.size()), 75, 25);
    return 0;
}
