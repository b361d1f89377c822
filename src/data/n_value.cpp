/*
 * Computes an N-table value's content with the table entry's four coefficients, as k1 + (k0 - k1)
 * / (1 + (reading / k2)^k3), and lays out its grid cell. intPowerOrExp supplies the power term.
 */
#include <cmath>

#include "data/value_kinds.h"
#include "foundation/log.h"

namespace verdimet {

float intPowerOrExp(float base, float exponent) {
    if (exponent == 0) return 1;
    if (base == 0 && exponent > 0) return 0;
    // An integral exponent is raised by squaring. For 2^5: result 2 and factor 4, then factor 16,
    // then result 32.
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= float(INT32_MAX)) {
        int64_t count = int64_t(std::fabs(exponent));
        float result = 1;
        // Squaring keeps a huge integral exponent from looping billions of times.
        for (float factor = base; count > 0; count >>= 1, factor *= factor)
            if (count & 1) result *= factor;
        return exponent < 0 ? 1 / result : result;
    }
    // A non-integral exponent goes through the logarithm, so a negative base gives NaN.
    return std::exp(exponent * std::log(base));
}

TNTable::DATA TNValue::entry() const {
    if (!table) ko::raiseError("Unknown id for N-Table");
    return table->get(kind);
}

float TNValue::content() const {
    const TNTable::DATA e = entry();
    const float k0 = e.Koef[0], k1 = e.Koef[1], k2 = e.Koef[2], k3 = e.Koef[3];
    // With k0 = 0, k1 = 100, k2 = 50 and k3 = 2, a reading of 50 gives 100 + (0 - 100) / 2 = 50.
    return k1 + (k0 - k1) / (1 + intPowerOrExp(reading / k2, k3));
}

std::string TNValue::title() const {
    return entry().ResultName;
}

TCellContent TNValue::cellContent() const {
    const TNTable::DATA e = entry();
    TCellContent cell;
    cell.addCentred(e.PlantName).addCentred(e.PartName);
    const double percent = content();
    cell.addBig(ko::formatText("%.2f %%", percent), percent);
    cell.addSplit(e.SourceName, ko::formatText("%.4f ", double(reading)), reading);
    return cell;
}

}  // namespace verdimet
