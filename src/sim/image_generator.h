// Realistic memory images for the simulated instrument: measurements of every kind the
// instrument stores, under time stamps a few minutes apart.
#pragma once

#include <cstdint>
#include <vector>

#include "data/protocol.h"
#include "data/timestamp.h"
#include "sim/image_writer.h"
#include "sim/random.h"

namespace verdimet::sim {

// What one measurement (one time stamp) holds.
enum class TMeasurementKind {
    protocol,  // one protocol run with its data
    chain,     // two protocol runs on the same leaf under one time stamp
    fo,
    ft,
    qy,
    pri,
    ndvi,
    murpi,
    nitrogen,
    gfp,
    alaiReference,
    alai,
    bwi,
    od680,
    od720,
    temperature,
    voltage,
    par,
};

class TImageGenerator {
  public:
    // The programs are the instrument's protocols (at least one for protocol measurements).
    TImageGenerator(std::vector<TProtocol> protocols, uint64_t seed);

    // count measurements: the first ones go once through every kind (each protocol in turn),
    // the rest are drawn at random with protocol runs the most frequent.
    TBytes generate(int count);

    // Appends one measurement of the kind with the next time stamp. For a protocol kind the
    // protocol is the given one, or one drawn at random when it is null.
    void appendMeasurement(TBytes& image, TMeasurementKind kind,
                           const TProtocol* protocol = nullptr);
    // Appends a run of the protocol stamped with the given time (a protocol started on line).
    void appendProtocolRun(TBytes& image, const TProtocol& protocol, TPackedTime stamp);

    // The time stamp the next measurement gets.
    TPackedTime nextStamp() const;

  private:
    void advanceClock();
    void appendRun(TBytes& image, const TProtocol& protocol, class TLeafModel& leaf);
    const TProtocol& randomProtocol();
    const TProtocol* chainPartner(bool fastRise);

    std::vector<TProtocol> protocols_;
    TRandom random_;
    int64_t seconds_;        // the clock, in seconds since 1970
    int alaiReference_ = 0;  // the last reference reading, 0 before the first
};

// The default image of --generate: count measurements from the seed.
TBytes generateImage(const std::vector<TProtocol>& protocols, int count, uint64_t seed);

}  // namespace verdimet::sim
