// A small seeded random source whose sequence is the same on every platform and library, so a
// seed always gives the same memory image.
#pragma once

#include <cmath>
#include <cstdint>

namespace verdimet::sim {

class TRandom {
  public:
    explicit TRandom(uint64_t seed) : state_(seed) {}

    // splitmix64
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    // In [low, high], both included.
    int between(int low, int high) { return low + int(next() % uint64_t(int64_t(high) - low + 1)); }
    bool chance(double probability) { return uniform() < probability; }
    // Box-Muller; one of the pair is dropped to keep the sequence simple.
    double normal(double mean, double deviation) {
        double u1 = uniform();
        if (u1 < 1e-300) u1 = 1e-300;
        double u2 = uniform();
        return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

  private:
    uint64_t state_;
};

}  // namespace verdimet::sim
