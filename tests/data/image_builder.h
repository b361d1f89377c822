// Builds small memory images entry by entry, as the instrument writes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/timestamp.h"

namespace testing_support {

// Each method appends one entry that starts with its tag byte and returns the builder for
// chaining. Integers are big-endian unless noted, and the test reads the result from bytes.
class ImageBuilder {
  public:
    using Bytes = std::vector<uint8_t>;

    ImageBuilder& time(verdimet::TPackedTime t) {
        // The low 16 bits come first, then the high ones, each big-endian: 0x00120034 gives 01 00
        // 34 00 12.
        return entry(1).be16(int(t & 0xFFFF)).be16(int(t >> 16));
    }
    ImageBuilder& time(int hour, int minute, int second = 0, int day = 1) {
        // The date is fixed at June 2020; only day and time vary.
        return time(verdimet::packTime(verdimet::TTimeFields{2020, 6, day, hour, minute, second}));
    }
    ImageBuilder& protocol(const std::string& name, const Bytes& program) {
        entry(7);
        std::string padded = name;
        // The name is padded with zeros or cut to exactly 10 bytes, and the program length follows
        // it as a big-endian 16-bit value.
        padded.resize(10, '\0');
        bytes.insert(bytes.end(), padded.begin(), padded.end());
        be16(int(program.size()));
        bytes.insert(bytes.end(), program.begin(), program.end());
        return *this;
    }
    // A tag-8 or tag-13 data block.
    ImageBuilder& data(int tag, const Bytes& payload) {
        entry(tag).be16(int(payload.size()));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    ImageBuilder& pair16(int tag, int a, int b) { return entry(tag).be16(a).be16(b); }
    ImageBuilder& four16(int tag, int a, int b, int c, int d) {
        return entry(tag).be16(a).be16(b).be16(c).be16(d);
    }
    ImageBuilder& fo(int a, int b) { return pair16(3, a, b); }
    ImageBuilder& par(int value) { return entry(64).be16(value); }
    ImageBuilder& od(int tag, int a, int b, int c) { return entry(tag).be32(a).be32(b).be32(c); }
    ImageBuilder& alai(int tag, int value) { return entry(tag).be32(value); }
    ImageBuilder& gfp(int value) { return entry(20).be32(value); }
    ImageBuilder& bwi(int code, int value, int fo, int fm) {
        return entry(23).byte(code).be32(value).be32(fo).be32(fm);
    }
    // Tags 18 (after its kind byte), 48 and 49 carry little-endian floats.
    ImageBuilder& floatEntry(int tag, float value) { return entry(tag).le32f(value); }
    ImageBuilder& n(int kind, float value) { return entry(18).byte(kind).le32f(value); }

    ImageBuilder& byte(int value) {
        bytes.push_back(uint8_t(value));
        return *this;
    }
    ImageBuilder& be16(int value) { return byte(value >> 8).byte(value); }
    // The shift goes through uint32_t so a negative value is split without sign extension: -1
    // gives FF FF FF FF.
    ImageBuilder& be32(int value) { return be16(int(uint32_t(value) >> 16)).be16(value & 0xFFFF); }
    // The float's bits are copied with memcpy and written low byte first.
    ImageBuilder& le32f(float value) {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return byte(int(word & 0xFF))
            .byte(int(word >> 8 & 0xFF))
            .byte(int(word >> 16 & 0xFF))
            .byte(int(word >> 24));
    }

    Bytes bytes;

  private:
    ImageBuilder& entry(int tag) { return byte(tag); }
};

// One sampled series of `count` 32-bit samples every 10 us: the program and a matching block.
inline std::vector<uint8_t> seriesProgram(int count) {
    // count goes big-endian into bytes 5 and 6, so only its low 16 bits are kept.
    return {13, 0, 0, 0, 10, uint8_t(count >> 8), uint8_t(count), 0, 0};
}

}  // namespace testing_support
