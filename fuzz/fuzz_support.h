// What every fuzz target shares: the process set up as the program is (factory and record
// classes registered, log closed so nothing is written), and the fuzzer's bytes as a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/mstream.h"

namespace verdimet {
class TVerdimetRecord10a;
struct TTrack;
}  // namespace verdimet

namespace verdimet::fuzz {

// Registers the stored classes once; the log stays closed.
void initProcess();

// The formula library of the shipped configuration, loaded once from a copy in a scratch
// folder (removed at exit), so that the program of an unknown protocol is written there.
void loadFormulaLibrary();

// Walks the record as its record view does (every protocol measurement decoded and computed
// with the shipped formulas), prepares every value's grid column and cell, and exports it.
void walkAndShow(TVerdimetRecord10a& record);

// Aborts unless the track's points are in time order, one per time, on the globe, and every
// position interpolated between them is on the globe too.
void checkTrack(const TTrack& track);

// A read-only stream over the fuzzer's bytes (copied: the stream may not write into them).
class TInputStream : public ko::TMStream {
  public:
    TInputStream(const uint8_t* data, size_t size);
};

}  // namespace verdimet::fuzz
