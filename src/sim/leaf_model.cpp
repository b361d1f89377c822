#include "sim/leaf_model.h"

#include <algorithm>
#include <cmath>

namespace verdimet::sim {

namespace {

// Time constants of the three phases of the fast rise under saturating light, microseconds.
constexpr double kTauOJ = 400;
constexpr double kTauJI = 25000;
constexpr double kTauIP = 150000;
// Light at which half of the reaction centres are closed in steady light.
constexpr double kHalfClosing = 0.15;
// Quenching builds up and relaxes with these time constants, microseconds.
constexpr double kTauNpqRise = 40e6;
constexpr double kTauNpqRelax = 90e6;

}  // namespace

TLeafTraits TLeafTraits::random(TRandom& random) {
    TLeafTraits traits;
    traits.fo = random.uniform(400, 600);
    traits.fvFm = random.chance(0.1) ? random.uniform(0.55, 0.72) : random.uniform(0.75, 0.85);
    traits.vj = random.uniform(0.42, 0.6);
    traits.vi = random.uniform(0.8, 0.9);
    traits.npqMax = random.uniform(1.5, 2.8);
    return traits;
}

void TLeafModel::setLight(double light, int64_t time) {
    advanceTo(time);
    if (light > 0 && light_ <= 0) {
        levelAtLightOn_ = quenchedFo();
        fmAtLightOn_ = quenchedFm();
        lightOnAt_ = time;
    }
    light_ = std::max(0.0, light);
}

void TLeafModel::advanceTo(int64_t time) {
    if (time <= now_) return;
    const double target = traits_.npqMax * light_ / (light_ + kHalfClosing);
    const double tau = target > npq_ ? kTauNpqRise : kTauNpqRelax;
    npq_ = target + (npq_ - target) * std::exp(-double(time - now_) / tau);
    now_ = time;
}

double TLeafModel::quenchedFo() const {
    // Fo' = Fo / (Fv/Fm + Fo/Fm')
    const TLeafTraits& t = traits_;
    return t.fo / (t.fvFm + t.fo / quenchedFm());
}

double TLeafModel::steadyLevel() {
    const double fo = quenchedFo();
    if (light_ <= 0) return fo;
    const double closed = light_ / (light_ + kHalfClosing);
    return fo + (quenchedFm() - fo) * closed;
}

double TLeafModel::pulseMaximum() {
    return quenchedFm();
}

double TLeafModel::fastRise(double elapsedUs) const {
    // Weaker light closes the centres more slowly and not all the way.
    const double k = std::max(light_, 1e-3);
    const double reach = std::min(1.0, 1.1 * k / (k + 0.1));
    const TLeafTraits& t = traits_;
    double shape = t.vj * (1 - std::exp(-elapsedUs * k / kTauOJ)) +
                   (t.vi - t.vj) * (1 - std::exp(-elapsedUs * std::sqrt(k) / kTauJI)) +
                   (1 - t.vi) * (1 - std::exp(-elapsedUs / kTauIP));
    // After the peak the level sinks slowly towards the steady state.
    const double decline =
        elapsedUs > 500000 ? 0.06 * (1 - std::exp(-(elapsedUs - 500000) / 1e6)) : 0;
    const double peak = levelAtLightOn_ + (fmAtLightOn_ - levelAtLightOn_) * reach;
    return (levelAtLightOn_ + (peak - levelAtLightOn_) * shape) * (1 - decline);
}

double TLeafModel::fluorescence(int64_t time) {
    advanceTo(time);
    if (light_ <= 0) return withNoise(quenchedFo());
    const double elapsed = double(time - lightOnAt_);
    // The fast rise is over after a few seconds; from then on the steady level holds.
    const double level = elapsed < 3e6 ? fastRise(elapsed) : steadyLevel();
    return withNoise(level);
}

double TLeafModel::withNoise(double value) {
    return value + random_.normal(0, traits_.noise * value + 2.0);
}

}  // namespace verdimet::sim
