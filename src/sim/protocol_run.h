// Running a measuring protocol on a simulated leaf and storing its readings the way the
// instrument does: the protocol entry followed by the data entries of its measuring commands.
#pragma once

#include <cstdint>
#include <vector>

#include "data/protocol.h"
#include "sim/image_writer.h"
#include "sim/leaf_model.h"

namespace verdimet::sim {

// The readings of one measuring command of a program.
struct TCommandReadings {
    int code = 0;
    bool series = false;          // a sampled series (else an FT or QY reading)
    int gain = 0;                 // series: the detector gain the instrument marks its samples with
    std::vector<int32_t> values;  // FT: flash, background; QY: four; series: one per sample
    int background = 0;           // series: the dark level measured before it
    int light = 0;                // series: the light it ran under, 0 to 255
};

// How the instrument stores the readings of one protocol run.
enum class TDataLayout {
    twelveBit,        // each series in a tag-8 entry, FT in tag 132, QY in tag 130
    thirtyTwoBit,     // each series in a tag-13 entry, FT in tag 139, QY in tag 140
    twelveBitShared,  // consecutive readings share tag-8 entries as far as they fit
};

// Runs the program on the leaf, keeping the time the way the program's reader counts it
// (starting at 1 microsecond). Raises the protocol parser's error for a broken program.
std::vector<TCommandReadings> runProtocol(const TProtocol& protocol, TLeafModel& leaf,
                                          TRandom& random);

// Appends the tag-7 entry of the protocol and the data entries of the readings. Raises when a
// series is too long for one data entry.
void appendProtocolEntries(TBytes& image, const TProtocol& protocol,
                           const std::vector<TCommandReadings>& readings, TDataLayout layout);

// How long the program runs, in microseconds.
int64_t protocolDuration(const TProtocol& protocol);

}  // namespace verdimet::sim
