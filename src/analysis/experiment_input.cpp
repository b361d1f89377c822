/*
 * Turns an experiment's options into measurements, groups and parameter indices. loadMeasurements
 * opens each file as an image or a data file, adds all its values, then keeps only the protocols
 * listed. groupMeasurements builds grouping rules from the --group-by value. checkGroupBy checks
 * the same forms beforehand and returns a message instead of raising. chosenParameters maps
 * parameter names to indices into the set.
 */
#include "analysis/experiment_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/document_measurements.h"
#include "analysis/sample_sheet.h"
#include "data/document.h"
#include "foundation/log.h"

namespace verdimet {

namespace {

constexpr const char* kRegexPrefix = "regex:";
constexpr const char* kSheetPrefix = "sheet:";

// rfind starting at position 0 can only match at the very start.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    // The `<=` takes the item after the last comma too. For "a, ,b," the items are "a" and "b":
    // the blank and the trailing empty item are skipped, and the loop ends when start reaches size
    // + 1. An empty list gives no items.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        const size_t first = item.find_first_not_of(' ');
        if (first != std::string::npos)
            items.push_back(item.substr(first, item.find_last_not_of(' ') - first + 1));
        start = end + 1;
    }
    return items;
}

TMeasurementSet loadMeasurements(const TExperimentInput& input) {
    const std::vector<std::string> protocols = splitList(input.protocols);
    TDocumentOpener opener;
    TMeasurementSet all;
    for (const std::string& file : input.files) {
        const TDocument document =
            input.image ? opener.openImageFile(file) : opener.openDataFile(file);
        addDocumentMeasurements(all, document, file);
    }
    // An empty protocol list keeps every measurement and never raises.
    if (protocols.empty()) return all;
    auto& measurements = all.measurements();
    // The match is exact and case-sensitive against m.protocol.
    std::erase_if(measurements, [&](const TMeasurement& m) {
        return std::find(protocols.begin(), protocols.end(), m.protocol) == protocols.end();
    });
    // Raises only when the filter has removed everything, quoting the list as given.
    if (measurements.empty())
        ko::raiseError(
            "no measurement of the protocol %s in the files; leave out --protocol to "
            "see them all",
            input.protocols.c_str());
    return all;
}

std::string checkGroupBy(const std::string& groupBy) {
    if (groupBy == "group" || groupBy == "description") return "";
    if (startsWith(groupBy, kSheetPrefix))
        return groupBy.size() > std::strlen(kSheetPrefix) ? "" : "sheet: needs a file, sheet:FILE";
    if (startsWith(groupBy, kRegexPrefix)) {
        try {
            // The pattern is built only to see whether it raises; the result is discarded.
            TDescriptionRule::pattern(groupBy.substr(std::strlen(kRegexPrefix)));
            return "";
        } catch (const ko::Exception& e) {
            return e.what();
        }
    }
    return "'" + groupBy + "' is none of group, description, regex:RE, sheet:FILE";
}

TGrouping groupMeasurements(const TMeasurementSet& set, const TExperimentInput& input) {
    const std::string& by = input.groupBy;
    TGroupingRules rules;
    rules.toleranceSeconds = input.tolerance;
    // The sheet lives in this function and rules.sheet points into it, so assignGroups must run
    // before the function returns.
    std::optional<TSampleSheet> sheet;
    // "group", and any value matching no other branch, leaves the rules at their defaults.
    if (by == "description") {
        rules.description = TDescriptionRule::prefix();
    } else if (startsWith(by, kRegexPrefix)) {
        rules.description = TDescriptionRule::pattern(by.substr(std::strlen(kRegexPrefix)));
    } else if (startsWith(by, kSheetPrefix)) {
        sheet = TSampleSheet::read(by.substr(std::strlen(kSheetPrefix)));
        rules.sheet = &*sheet;
    }
    return assignGroups(set.measurements(), rules);
}

std::optional<std::string> controlOf(const TExperimentInput& input) {
    if (input.control.empty()) return std::nullopt;
    return input.control;
}

std::vector<size_t> chosenParameters(const TMeasurementSet& set, const std::string& list) {
    std::vector<size_t> chosen;
    const std::vector<std::string> names = splitList(list);
    // Named parameters keep the order given and any duplicates; the first unknown name raises.
    if (!names.empty()) {
        for (const std::string& name : names) {
            const auto found = set.find(name);
            if (!found)
                ko::raiseError(
                    "no measurement has a parameter '%s'; the names are those of the "
                    "columns of verdimet-cli table",
                    name.c_str());
            chosen.push_back(*found);
        }
        return chosen;
    }
    // With no names, each parameter index is taken once, in the set's order, as soon as some
    // measurement has a non-NaN value for it.
    for (size_t p = 0; p < set.parameters().size(); ++p)
        for (const TMeasurement& m : set.measurements())
            if (!std::isnan(TMeasurementSet::value(m, p))) {
                chosen.push_back(p);
                break;
            }
    return chosen;
}

}  // namespace verdimet
