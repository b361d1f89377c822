/*
 * Fills a measurement set. setValue gives each new parameter name the next index and its bracketed
 * unit, and grows the measurement's values to reach that index. takeRiseLevel routes a result to
 * the rise level it names.
 */
#include "analysis/measurements.h"

#include <cmath>

namespace verdimet {

bool takeRiseLevel(TRiseLevels& levels, const std::string& resultName, double value) {
    double* level = resultName == kFoResult   ? &levels.fo
                    : resultName == kFkResult ? &levels.fk
                    : resultName == kFjResult ? &levels.fj
                    : resultName == kFmResult ? &levels.fm
                                              : nullptr;
    if (!level) return false;
    // The first result for a level wins; a later one is dropped but still returns true.
    if (std::isnan(*level)) *level = value;
    return true;
}

std::string unitOfName(const std::string& name) {
    if (name.empty() || name.back() != ']') return "";
    const size_t open = name.rfind('[');
    // For "Area [mm2]", open is 5 and the size is 10, so 3 characters are taken from position 6,
    // giving "mm2".
    return open == std::string::npos ? "" : name.substr(open + 1, name.size() - open - 2);
}

void TMeasurementSet::setValue(TMeasurement& measurement, const std::string& name, double value) {
    auto [at, added] = index_.try_emplace(name, parameters_.size());
    if (added) parameters_.push_back({name, unitOfName(name)});
    // Slots for parameters this measurement never set are filled with kNoValue, so they read as
    // missing.
    if (measurement.values.size() <= at->second)
        measurement.values.resize(at->second + 1, kNoValue);
    measurement.values[at->second] = value;
}

std::optional<size_t> TMeasurementSet::find(const std::string& name) const {
    const auto at = index_.find(name);
    if (at == index_.end()) return std::nullopt;
    return at->second;
}

}  // namespace verdimet
