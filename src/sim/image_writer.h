// Appending the instrument's memory-image entries: big-endian integers, little-endian floats.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace verdimet::sim {

using TBytes = std::vector<uint8_t>;

// Only the low 8 bits of value are kept.
inline void putByte(TBytes& out, int value) {
    out.push_back(uint8_t(value));
}
// High byte first. Bits of value above 16 are dropped.
inline void putBE16(TBytes& out, int value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}
inline void putBE32(TBytes& out, int32_t value) {
    // Negative values go out in two's complement, most significant byte first.
    const uint32_t v = uint32_t(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
inline void putFloatLE(TBytes& out, float value) {
    uint32_t bits;
    // memcpy copies the float's bits into an integer so they can be shifted out, least significant
    // byte first.
    std::memcpy(&bits, &value, 4);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(bits >> shift));
}

}  // namespace verdimet::sim
