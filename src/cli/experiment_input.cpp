// The measurements and groups that stats and curves work on.
#include "cli/experiment_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/document_measurements.h"
#include "analysis/sample_sheet.h"
#include "data/document.h"
#include "foundation/log.h"

namespace verdimet::cli {

namespace {

constexpr const char* kRegexPrefix = "regex:";
constexpr const char* kSheetPrefix = "sheet:";

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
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

TMeasurementSet loadMeasurements(const ExperimentOptions& options) {
    const std::vector<std::string> protocols = splitList(options.protocols);
    TDocumentOpener opener;
    TMeasurementSet all;
    for (const std::string& file : options.files) {
        const TDocument document =
            options.image ? opener.openImageFile(file) : opener.openDataFile(file);
        addDocumentMeasurements(all, document, file);
    }
    if (protocols.empty()) return all;
    auto& measurements = all.measurements();
    std::erase_if(measurements, [&](const TMeasurement& m) {
        return std::find(protocols.begin(), protocols.end(), m.protocol) == protocols.end();
    });
    if (measurements.empty())
        ko::raiseError(
            "no measurement of the protocol %s in the files; leave out --protocol to "
            "see them all",
            options.protocols.c_str());
    return all;
}

std::string checkGroupBy(const std::string& groupBy) {
    if (groupBy == "group" || groupBy == "description") return "";
    if (startsWith(groupBy, kSheetPrefix))
        return groupBy.size() > std::strlen(kSheetPrefix) ? "" : "sheet: needs a file, sheet:FILE";
    if (startsWith(groupBy, kRegexPrefix)) {
        try {
            TDescriptionRule::pattern(groupBy.substr(std::strlen(kRegexPrefix)));
            return "";
        } catch (const ko::Exception& e) {
            return e.what();
        }
    }
    return "'" + groupBy + "' is none of group, description, regex:RE, sheet:FILE";
}

TGrouping groupMeasurements(const TMeasurementSet& set, const ExperimentOptions& options) {
    const std::string& by = options.groupBy;
    TGroupingRules rules;
    rules.toleranceSeconds = options.tolerance;
    std::optional<TSampleSheet> sheet;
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

void noteUngrouped(const TMeasurementSet& set, const TGrouping& grouping) {
    if (grouping.ungrouped > 0)
        std::fprintf(stderr, "verdimet-cli: %zu of %zu measurements have no group; listed as %s\n",
                     grouping.ungrouped, set.measurements().size(), kNoGroupName);
}

std::optional<std::string> controlOf(const ExperimentOptions& options) {
    if (options.control.empty()) return std::nullopt;
    return options.control;
}

}  // namespace verdimet::cli
