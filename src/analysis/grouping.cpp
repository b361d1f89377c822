/*
 * Decides each measurement's group name, then numbers the names. assignGroups takes the name from
 * the logbook, else from the matching sample sheet row, else from the description rule. It then
 * collects the distinct names sorted and maps each measurement to its name's index.
 * TGrouping::find depends on that sort for its binary search, and controlGroup uses find to turn a
 * control name into an index, listing the groups in its error.
 */
#include "analysis/grouping.h"

#include <algorithm>

#include "foundation/log.h"

namespace verdimet {

TDescriptionRule TDescriptionRule::prefix(std::string separators) {
    TDescriptionRule rule;
    rule.separators_ = std::move(separators);
    return rule;
}

TDescriptionRule TDescriptionRule::pattern(const std::string& expression) {
    TDescriptionRule rule;
    try {
        rule.regex_ = std::make_shared<const std::regex>(expression, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
        ko::raiseError("regular expression '%s': %s", expression.c_str(), e.what());
    }
    // The group is read from capture 1, so an expression with no capture or with several is
    // refused when the rule is made, not at every description.
    if (rule.regex_->mark_count() != 1)
        ko::raiseError(
            "regular expression '%s': it needs exactly one capture, ( ), around the "
            "group's name; it has %u",
            expression.c_str(), unsigned(rule.regex_->mark_count()));
    return rule;
}

std::optional<std::string> TDescriptionRule::groupOf(const std::string& description) const {
    std::string group;
    if (regex_) {
        std::smatch match;
        // match[1].matched is false when an optional capture took no part in the match, and that
        // counts as no group.
        if (std::regex_search(description, match, *regex_) && match[1].matched) group = match[1];
    } else {
        const size_t start = description.find_first_not_of(" \t");
        // Without a separator, find_first_of gives npos and the name runs to the end of the text.
        // "  drought_3" starts after the blanks and stops at the underscore, giving "drought".
        if (start != std::string::npos)
            group =
                description.substr(start, description.find_first_of(separators_, start) - start);
    }
    // An empty capture, or a description of blanks alone, yields no group.
    if (group.empty()) return std::nullopt;
    return group;
}

std::optional<size_t> TGrouping::find(const std::string& group) const {
    const auto at = std::lower_bound(groups.begin(), groups.end(), group);
    if (at == groups.end() || *at != group) return std::nullopt;
    return size_t(at - groups.begin());
}

std::optional<size_t> controlGroup(const TGrouping& grouping,
                                   const std::optional<std::string>& control) {
    if (!control) return std::nullopt;
    if (const auto found = grouping.find(*control)) return found;
    std::string names;
    for (const std::string& group : grouping.groups)
        names += (names.empty() ? "" : ", ") + group;
    ko::raiseError("no group '%s' to compare with; the groups are: %s", control->c_str(),
                   names.empty() ? "none" : names.c_str());
}

TGrouping assignGroups(std::span<const TMeasurement> measurements, const TGroupingRules& rules) {
    TGrouping grouping;
    if (rules.sheet) grouping.factorNames = rules.sheet->factorNames();
    std::vector<std::optional<std::string>> names(measurements.size());
    grouping.sourceOf.resize(measurements.size(), TGroupSource::none);
    grouping.factorsOf.resize(measurements.size());
    for (size_t i = 0; i < measurements.size(); ++i) {
        const TMeasurement& m = measurements[i];
        const TSheetRow* row =
            rules.sheet ? rules.sheet->match(m, rules.toleranceSeconds) : nullptr;
        // Factors come from a matched row even when the logbook supplies the group.
        if (row) grouping.factorsOf[i] = row->factors;
        if (m.group && !m.group->empty()) {
            names[i] = m.group;
            grouping.sourceOf[i] = TGroupSource::logbook;
        } else if (row && !row->group.empty()) {
            names[i] = row->group;
            grouping.sourceOf[i] = TGroupSource::sheet;
        } else if (rules.description) {
            names[i] = rules.description->groupOf(m.description);
            if (names[i]) grouping.sourceOf[i] = TGroupSource::description;
        }
    }
    for (const auto& name : names)
        if (name) grouping.groups.push_back(*name);
    std::sort(grouping.groups.begin(), grouping.groups.end());
    // Sorting and then removing adjacent duplicates leaves one entry per name. The names drought,
    // control, drought give groups control, drought and groupOf 1, 0, 1; find always succeeds
    // below because every name went into groups.
    grouping.groups.erase(std::unique(grouping.groups.begin(), grouping.groups.end()),
                          grouping.groups.end());
    grouping.groupOf.reserve(measurements.size());
    for (const auto& name : names) {
        grouping.groupOf.push_back(name ? int(*grouping.find(*name)) : TGrouping::kNoGroup);
        grouping.ungrouped += !name;
    }
    return grouping;
}

}  // namespace verdimet
