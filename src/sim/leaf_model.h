// A leaf as the simulated instrument sees it: chlorophyll fluorescence that follows the light
// it is given. Fast rise (OJIP) after the light comes on, photochemical and non-photochemical
// quenching under steady light, relaxation in the dark.
#pragma once

#include <cstdint>

#include "sim/random.h"

namespace verdimet::sim {

struct TLeafTraits {
    double fo = 500;      // dark-adapted minimum fluorescence, detector counts
    double fvFm = 0.8;    // maximum quantum yield of PSII
    double vj = 0.5;      // relative variable fluorescence at the J step (about 2 ms)
    double vi = 0.85;     // ... at the I step (about 30 ms)
    double npqMax = 2.0;  // quenching reached in strong light
    double noise = 0.004;

    double fm() const { return fo / (1.0 - fvFm); }

    // A healthy leaf (Fv/Fm 0.75 to 0.85) or, now and then, a stressed one.
    static TLeafTraits random(TRandom& random);
};

class TLeafModel {
  public:
    TLeafModel(const TLeafTraits& traits, TRandom& random) : traits_(traits), random_(random) {}

    // Actinic light in relative units (1 = saturating) from the red and blue LED intensities
    // (0 to 255). Blue drives PSII a little less per unit than red.
    static double lightOf(int red, int blue) { return (red + 0.75 * blue) / 255.0; }

    // Sets the actinic light at the time (microseconds on the protocol's clock).
    void setLight(double light, int64_t time);
    // Lets the leaf's quenching follow the light up to the time.
    void advanceTo(int64_t time);

    // Fluorescence at the time, with detector noise: the fast rise while the light is new,
    // the steady level under light, the quenched minimum in the dark.
    double fluorescence(int64_t time);
    // Steady fluorescence without a pulse (Fo' in the dark, Ft in light) and the maximum
    // reached by a saturating pulse (Fm').
    double steadyLevel();
    double pulseMaximum();
    double withNoise(double value);

    const TLeafTraits& traits() const { return traits_; }
    double light() const { return light_; }
    double npq() const { return npq_; }

  private:
    double quenchedFm() const { return traits_.fm() / (1.0 + npq_); }
    double quenchedFo() const;
    double fastRise(double elapsedUs) const;

    TLeafTraits traits_;
    TRandom& random_;
    double light_ = 0;
    double npq_ = 0;
    int64_t now_ = 0;
    int64_t lightOnAt_ = 0;
    double levelAtLightOn_ = 0;
    double fmAtLightOn_ = 0;
};

}  // namespace verdimet::sim
