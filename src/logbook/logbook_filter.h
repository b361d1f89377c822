// Which measurements of the logbook a list, a count, an export or an edit takes: the filter bar
// of the Logbook window and the filter options of `verdimet-cli logbook`. A filter becomes the
// WHERE clause of one query, its values bound as parameters (never pasted into the SQL text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace verdimet {

enum class TFlaggedRows {
    hidden,  // flagged measurements are left out, as from any analysis (the default)
    shown,   // flagged or not
    only     // only the flagged ones
};

struct TLogbookFilter {
    // ISO 8601 dates or date-times of the instrument's clock, both included: "2024-05", or
    // "2024-05-14", or "2024-05-14T08:30"; "" for no bound. A bound includes everything it
    // names: "to 2024-05" takes the whole of May.
    std::string from, to;
    std::string instrument;  // the identity, exactly; "" for every instrument
    // The protocol's name (OJIP) or the reading's title (Fo, NDVI), exactly; "" for any.
    std::string protocol;
    std::string kind;  // the value's class (TMeasureValue, TFoValue); "" for any
    // Text found in the description, in any letter case; "" for any.
    std::string text;
    // The group exactly; "" for the measurements of no group; none for any group.
    std::optional<std::string> group;
    TFlaggedRows flagged = TFlaggedRows::hidden;
    std::vector<int64_t> ids;  // only these measurements; empty for any
};

// Raises, naming the option, when from or to is no date.
void checkFilter(const TLogbookFilter& filter);

// The SQL of a filter over "measurements m": a condition ("1" when the filter takes everything)
// and the parameters its "?" stand for, in order.
struct TSqlValue {
    TSqlValue(int64_t number) : number(number) {}
    TSqlValue(std::string text) : isText(true), text(std::move(text)) {}
    bool isText = false;
    int64_t number = 0;
    std::string text;
};
struct TSqlCondition {
    std::string sql;
    std::vector<TSqlValue> parameters;
};
TSqlCondition filterCondition(const TLogbookFilter& filter);

// The ids as a JSON array, the one parameter of "IN (SELECT value FROM json_each(?))".
std::string idList(const std::vector<int64_t>& ids);

}  // namespace verdimet
