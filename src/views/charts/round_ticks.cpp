#include "views/charts/round_ticks.h"

#include <algorithm>
#include <cmath>

RoundTicks roundTicks(double low, double high, int most) {
    RoundTicks ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || high <= low || most < 1) return ticks;
    const double wanted = (high - low) / most;
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    // A hair of slack so that a quotient such as 0.2/0.1 rounding to 2.0000000000000004 does
    // not push the step to the next size.
    constexpr double kSlack = 1e-9;
    for (double multiple : {1.0, 2.0, 5.0, 10.0}) {
        ticks.step = multiple * decade;
        if (ticks.step >= wanted * (1 - kSlack)) break;
    }
    ticks.first = std::ceil(low / ticks.step - kSlack) * ticks.step;
    if (ticks.first == 0) ticks.first = 0;  // no "-0"
    ticks.decimals = std::max(0, int(-std::floor(std::log10(ticks.step) + kSlack)));
    return ticks;
}
