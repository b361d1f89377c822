// Measurements as the experiment tools see them: plain figures, whatever they were read from
// (data files, memory images, the logbook). A set keeps one list of parameter names, and each
// measurement its values by the position of the name in that list, so that statistics over many
// thousands of measurements read plain columns.
//
//     TMeasurementSet set;
//     TMeasurement& m = set.add();
//     m.index = 3;
//     set.setValue(m, "Fv/Fm", 0.81);
//     const double fvFm = set.value(m, *set.find("Fv/Fm"));  // NaN when m has none
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace verdimet {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct TParameter {
    std::string name;  // as the grid and the table name it: "Fv/Fm", "Temperature [°C]"
    std::string unit;  // the text in the name's closing brackets, "" when it has none
};

// The levels of a fast fluorescence rise that its normalisations divide by, from the
// measurement's own results (NaN where the formulas in force give none).
struct TRiseLevels {
    double fo = kNoValue;  // O, at about 20 us
    double fk = kNoValue;  // K, at 300 us
    double fj = kNoValue;  // J, at 2 ms
    double fm = kNoValue;  // P, the maximum
};

// The result names the shipped JIP-test formulas give those levels.
inline constexpr const char* kFoResult = "Fo";
inline constexpr const char* kFkResult = "F300";
inline constexpr const char* kFjResult = "FJ";
inline constexpr const char* kFmResult = "Fm";

struct TMeasurement {
    std::string source;    // the file (or logbook) it was read from, as named by the user
    int index = 0;         // its number in the source: the grid's value number
    int64_t seconds = 0;   // the instrument's clock, seconds since 1970-01-01 (no time zone)
    std::string time;      // the same as ISO 8601 text, "" when not stamped
    std::string kind;      // the value's class, e.g. "TMeasureValue"
    std::string protocol;  // the protocol of a protocol measurement, "" otherwise
    std::string description;
    // Its group as the logbook has it; when set it wins over a sample sheet and the rules.
    std::optional<std::string> group;
    std::vector<double> values;          // by parameter of the set; missing or shorter: no value
    std::vector<double> timeUs, signal;  // the measured transient, "" for none
    TRiseLevels levels;
    // Where it was measured, in signed decimal degrees; none without a GPS fix.
    std::optional<std::pair<double, double>> latitudeLongitude;
};

class TMeasurementSet {
  public:
    TMeasurement& add() { return measurements_.emplace_back(); }
    // Gives the measurement a value of the parameter (added to the set when new). A name
    // ending in "[unit]" gives the parameter its unit.
    void setValue(TMeasurement& measurement, const std::string& name, double value);
    std::optional<size_t> find(const std::string& name) const;
    // The measurement's value of the parameter, NaN when it has none.
    static double value(const TMeasurement& measurement, size_t parameter) {
        return parameter < measurement.values.size() ? measurement.values[parameter] : kNoValue;
    }

    const std::vector<TParameter>& parameters() const { return parameters_; }
    const std::vector<TMeasurement>& measurements() const { return measurements_; }
    std::vector<TMeasurement>& measurements() { return measurements_; }

  private:
    std::vector<TParameter> parameters_;
    std::unordered_map<std::string, size_t> index_;
    std::vector<TMeasurement> measurements_;
};

// Takes a result as the level it names (kFoResult, ...), unless that level is set already;
// false for a result that names none. Loaders of every source fill the levels through here.
bool takeRiseLevel(TRiseLevels& levels, const std::string& resultName, double value);

// The unit in a name's closing brackets: "°C" of "Temperature [°C]", "" when there is none.
std::string unitOfName(const std::string& name);

}  // namespace verdimet
