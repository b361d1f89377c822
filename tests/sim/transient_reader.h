// Reads the protocol measurements of a memory image back into transients by the rules the
// program's measured-value decoder follows: an FT command takes two values, a QY command four,
// a series one per sample; 12-bit values from tags 8, 130 and 132, 32-bit values from tags 13,
// 139 and 140; 4 more bytes after each series in a tag-8 entry; the next entry becomes current
// once a command has read to the end of the current one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/protocol.h"
#include "data/vmdata.h"

namespace testing_support {

struct Block {
    int tag;
    std::vector<uint8_t> bytes;
};

struct Transient {
    std::string protocol;
    verdimet::TPackedTime time = 0;
    bool chained = false;  // followed another protocol under the same time stamp
    std::vector<int> times, samples;
    bool overran = false;   // a command wanted more values than its entry held
    bool leftover = false;  // entries or bytes that no command read
};

inline Transient decodeRun(const verdimet::TProtocol& protocol, const std::vector<Block>& blocks) {
    Transient t;
    t.protocol = protocol.displayName();
    if (blocks.empty()) return t;
    size_t current = 0, position = 0;
    auto read = [&]() -> int {
        const Block& b = blocks[current];
        const bool wide = b.tag == 13 || b.tag == 139 || b.tag == 140;
        const size_t size = wide ? 4 : 2;
        if (position + size > b.bytes.size()) {
            t.overran = true;
            return 0;
        }
        const uint8_t* p = b.bytes.data() + position;
        position += size;
        if (wide)
            return int(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        return (p[0] << 8 | p[1]) & 0x0FFF;
    };
    verdimet::TProtocolParser parser(&protocol);
    int clock = 1;
    for (int code = parser.next(); code >= 0; code = parser.next()) {
        bool reads = true;
        if (code == 12) {
            clock += parser.p1;
            reads = false;
        } else if (code == 9 || code == 17) {
            const int x = read(), y = read();
            t.times.push_back(clock), t.samples.push_back(x - y);
            clock += 7600;
        } else if (code == 10 || code == 18) {
            const int a = read(), b = read(), c = read(), d = read();
            t.times.push_back(clock), t.samples.push_back(a - b);
            t.times.push_back(clock + 800000), t.samples.push_back(c - d);
            clock += 820300;
        } else if (code == 13 || code == 16) {
            clock += parser.p3;
            for (int i = 0; i < parser.p4; ++i) {
                t.times.push_back(clock);
                clock += parser.p3;
                t.samples.push_back(read());
            }
            clock += 300;
            if (blocks[current].tag == 8) position += 4;
        } else {
            reads = false;
        }
        if (reads && position >= blocks[current].bytes.size() && current + 1 < blocks.size())
            ++current, position = 0;
    }
    t.leftover = current + 1 != blocks.size() || position != blocks[current].bytes.size();
    return t;
}

// Every protocol run of the image, in image order.
inline std::vector<Transient> readTransients(verdimet::TVmData& image) {
    std::vector<Transient> runs;
    verdimet::TProtocol protocol;
    std::vector<Block> blocks;
    bool pending = false, chained = false;
    verdimet::TPackedTime time = 0;
    auto flush = [&]() {
        if (!pending) return;
        runs.push_back(decodeRun(protocol, blocks));
        runs.back().time = time;
        runs.back().chained = chained;
        pending = false;
    };
    verdimet::TVmDataEvent sink;
    sink.onTime = [&](const verdimet::TPackedTime* stamp) {
        flush();
        time = *stamp;
        chained = false;
    };
    sink.onProtocol = [&](const verdimet::TProtocol* p) {
        chained = pending;
        flush();
        protocol.assign(const_cast<verdimet::TProtocol*>(p));
        blocks.clear();
        pending = true;
    };
    sink.onData = [&](uint8_t tag, const uint8_t* bytes, int count) {
        blocks.push_back(Block{tag, std::vector<uint8_t>(bytes, bytes + count)});
    };
    sink.onFo = sink.onFt = sink.onPRI = sink.onNDVI = [&](int, int) { flush(); };
    sink.onPAR = [&](int) { flush(); };
    sink.onFloat = [&](uint8_t, float) { flush(); };
    sink.onEnd = flush;
    image.parse(sink);
    return runs;
}

}  // namespace testing_support
