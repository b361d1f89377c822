// The instrument's packed 32-bit date and time stamp.
#pragma once

#include <cstdint>
#include <string>

namespace verdimet {

// Bits 0-5 second, 6-11 minute, 12-15 month, 16-20 hour, 21-25 day, 26-31 year - 2000.
using TPackedTime = uint32_t;

struct TTimeFields {
    int year, month, day, hour, minute, second;
};

// The stamp of a tag-1 entry: the first big-endian word in the low half, the second in the high.
inline TPackedTime packTime(uint16_t word1, uint16_t word2) {
    return TPackedTime(word1) | TPackedTime(word2) << 16;
}

TTimeFields unpackTime(TPackedTime stamp);
TPackedTime packTime(const TTimeFields& fields);
// "%d:%02d:%02d  %d.%d.%d": hour, minute, second, then day, month and the full year.
std::string timeText(TPackedTime stamp);
// "2020-06-01T10:05:20": ISO 8601 without a zone, as the instrument's clock has none. Texts of
// stamps sort as the times do.
std::string isoTimeText(const TTimeFields& fields);
std::string isoTimeText(TPackedTime stamp);

}  // namespace verdimet
