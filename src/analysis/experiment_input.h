// What an experiment is made of, wherever it is shown (verdimet-cli's stats and curves, the
// desktop program's report): the measurements of the files named, filtered by protocol, their
// groups by a --group-by rule, the control and the parameters chosen.
//
//     TExperimentInput input;
//     input.files = {"field.dat"};
//     input.groupBy = "description";
//     const TMeasurementSet set = loadMeasurements(input);
//     const TGrouping grouping = groupMeasurements(set, input);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/grouping.h"
#include "analysis/measurements.h"

namespace verdimet {

struct TExperimentInput {
    std::vector<std::string> files;
    bool image = false;     // the files are raw memory images
    std::string groupBy;    // group | description | regex:RE | sheet:FILE
    std::string control;    // "": no control
    std::string protocols;  // comma-separated; "": every measurement
    double tolerance = 60;  // seconds: a sheet joined by time
};

// The measurements of every file, in the order given, of the protocols named.
TMeasurementSet loadMeasurements(const TExperimentInput& input);

// A --group-by value that cannot work (an unknown kind, a broken regular expression): the
// reason, for a usage error; "" when it is fine.
std::string checkGroupBy(const std::string& groupBy);

// The groups by the --group-by rule ("" groups by what the source gives, as "group").
TGrouping groupMeasurements(const TMeasurementSet& set, const TExperimentInput& input);

std::optional<std::string> controlOf(const TExperimentInput& input);

// The parameters named in a comma-separated list (as the table's columns name them), or, for
// an empty list, every one that some measurement has a value of. Raises for a name that no
// measurement has.
std::vector<size_t> chosenParameters(const TMeasurementSet& set, const std::string& list);

// The items of a comma-separated list, blanks around them removed, empty ones left out.
std::vector<std::string> splitList(const std::string& list);

}  // namespace verdimet
