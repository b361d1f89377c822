// The instrument's clock while it runs a measuring protocol: how long its steps take, and what
// follows each sampled series in a tag-8 data entry. The decoder times the samples by it, and
// the simulator runs its protocols by it, so both keep the same clock.
#pragma once

#include <cstdint>

namespace verdimet {

// An FT flash and its settling, in microseconds.
inline constexpr int64_t kFtStepUs = 7600;
// A QY measurement...
inline constexpr int64_t kQyStepUs = 820300;
// ...whose Fm pulse comes this long after its start.
inline constexpr int64_t kQyPulseUs = 800000;
// The pause after a sampled series.
inline constexpr int64_t kAfterSeriesUs = 300;
// Bytes after each series in a tag-8 data entry: the background and the light.
inline constexpr int kSeriesTrailerBytes = 4;

}  // namespace verdimet
