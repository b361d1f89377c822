/*
 * Converts the instrument's packed 32-bit stamp to and from its six fields and prints it as text.
 * packTime masks each field to the width that unpackTime reads back, so the two invert each other
 * for years 2000 to 2063 with every field in range.
 */
#include "data/timestamp.h"

#include "foundation/log.h"

namespace verdimet {

TTimeFields unpackTime(TPackedTime t) {
    return {int(t >> 26) + 2000, int(t >> 12 & 0xF), int(t >> 21 & 0x1F),
            int(t >> 16 & 0x1F), int(t >> 6 & 0x3F), int(t & 0x3F)};
}

TPackedTime packTime(const TTimeFields& f) {
    return TPackedTime(f.second & 0x3F) | TPackedTime(f.minute & 0x3F) << 6 |
           TPackedTime(f.month & 0xF) << 12 | TPackedTime(f.hour & 0x1F) << 16 |
           TPackedTime(f.day & 0x1F) << 21 | TPackedTime((f.year - 2000) & 0x3F) << 26;
}

std::string timeText(TPackedTime stamp) {
    TTimeFields f = unpackTime(stamp);
    // A stamp of 10:05:20 on 1 June 2020 prints as "10:05:20  1.6.2020".
    return ko::formatText("%d:%02d:%02d  %d.%d.%d", f.hour, f.minute, f.second, f.day, f.month,
                          f.year);
}

std::string isoTimeText(TPackedTime stamp) {
    const TTimeFields t = unpackTime(stamp);
    return ko::formatText("%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                          t.second);
}

}  // namespace verdimet
