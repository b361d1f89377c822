// Which group each measurement belongs to. A measurement's group comes from, in this order:
// the group the logbook gives it (TMeasurement::group), the row of a sample sheet, a rule on
// its description. Measurements that none of them places are kept, as ungrouped.
//
//     TGroupingRules rules;
//     rules.description = TDescriptionRule::pattern("^plot (\\w+)");
//     const TGrouping grouping = assignGroups(set.measurements(), rules);
//     for (size_t i = 0; i < grouping.groupOf.size(); ++i) ... grouping.groups[...]
#pragma once

#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "analysis/measurements.h"
#include "analysis/sample_sheet.h"

namespace verdimet {

// How the measurements without a group are listed.
inline constexpr const char* kNoGroupName = "(none)";

// A group taken from the description: the text before the first separator, or the first
// capture of a regular expression.
class TDescriptionRule {
  public:
    static constexpr const char* kSeparators = " \t_-,;:/|#";

    // "drought_3" and "drought 3" give "drought"; leading blanks are skipped.
    static TDescriptionRule prefix(std::string separators = kSeparators);
    // The first capture of the expression (ECMAScript) where it is found in the description.
    // Raises "regular expression 'RE': ..." for one that is broken or has not exactly one
    // capture.
    static TDescriptionRule pattern(const std::string& expression);

    // The group of a description; nothing when the rule finds none or an empty one.
    std::optional<std::string> groupOf(const std::string& description) const;

  private:
    std::string separators_;
    std::shared_ptr<const std::regex> regex_;
};

struct TGroupingRules {
    const TSampleSheet* sheet = nullptr;  // null: no sample sheet
    double toleranceSeconds = 60;         // a sheet joined by time: the farthest row taken
    std::optional<TDescriptionRule> description;
};

enum class TGroupSource { none, logbook, sheet, description };

struct TGrouping {
    static constexpr int kNoGroup = -1;

    std::vector<std::string> groups;     // every group found, sorted by name
    std::vector<int> groupOf;            // by measurement: into groups, or kNoGroup
    std::vector<TGroupSource> sourceOf;  // by measurement: where its group came from
    // The sample sheet's further columns, and each measurement's fields in them (empty for a
    // measurement without a row).
    std::vector<std::string> factorNames;
    std::vector<std::vector<std::string>> factorsOf;
    size_t ungrouped = 0;

    std::optional<size_t> find(const std::string& group) const;
};

TGrouping assignGroups(std::span<const TMeasurement> measurements, const TGroupingRules& rules);

// The index of the control group, none without one. Raises "no group 'NAME' to compare with;
// the groups are: ..." for a name that is not a group.
std::optional<size_t> controlGroup(const TGrouping& grouping,
                                   const std::optional<std::string>& control);

}  // namespace verdimet
