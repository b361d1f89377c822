/*
 * Turns a logbook filter into one SQL condition over "measurements m", with the values its "?"
 * stand for kept in the same order. filterCondition first validates the time bounds through
 * checkFilter, which raises on a malformed from or to. It then adds one clause per restricting
 * field, joined by AND, through a lambda that appends the SQL and its values together so
 * placeholders and parameters never drift apart. idList writes ids as a JSON array for json_each.
 */
#include "logbook/logbook_filter.h"

#include <cctype>

#include "foundation/log.h"

namespace verdimet {

namespace {

// "YYYY", then "-MM", "-DD", "Thh", ":mm", ":ss" in turn; a blank may stand for the T.
bool isIsoTime(std::string text) {
    // Each position is 'd' for a digit or the literal separator; text must match a prefix of it,
    // e.g. "2024-05" against "dddd-dd".
    static const char kPattern[] = "dddd-dd-ddTdd:dd:dd";
    // text is taken by value, so the caller's string keeps its blank while "2024-05-14 08:30" is
    // checked as "2024-05-14T08:30".
    if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
    const size_t n = text.size();
    // Only lengths ending on a whole field pass; "2024-5" (6 characters) fails here before any
    // character is examined.
    if (n != 4 && n != 7 && n != 10 && n != 13 && n != 16 && n != 19) return false;
    for (size_t i = 0; i < n; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        // Since n is at most 19, i never runs past the pattern's last character.
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return false;
    }
    return true;
}

std::string isoBound(std::string text) {
    // Same blank-to-T change as isIsoTime, so the bound compares as text with stored times written
    // with T.
    if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
    return text;
}

}  // namespace

void checkFilter(const TLogbookFilter& filter) {
    // Both bounds go through one loop so the message names the failing option; an empty bound
    // means no bound and is not checked.
    for (const auto& [name, value] : {std::pair{"from", &filter.from}, {"to", &filter.to}})
        if (!value->empty() && !isIsoTime(*value))
            ko::raiseError(
                "The %s time '%s' is no date: write it as YYYY-MM-DD or YYYY-MM-DDThh:mm:ss "
                "(shorter forms such as 2024-05 take the whole month)",
                name, value->c_str());
}

TSqlCondition filterCondition(const TLogbookFilter& filter) {
    checkFilter(filter);
    TSqlCondition condition;
    auto add = [&](const char* sql, auto... values) {
        condition.sql += condition.sql.empty() ? "" : " AND ";
        condition.sql += sql;
        (condition.parameters.push_back(TSqlValue(values)), ...);
    };
    // ISO times sort as text, so "2024-05" is below every time in May and the whole month is
    // included.
    if (!filter.from.empty()) add("m.time >= ?", isoBound(filter.from));
    // Every time that begins with the bound is within it: DEL sorts after any digit or letter.
    if (!filter.to.empty()) add("m.time <= ?", isoBound(filter.to) + "\x7F");
    if (!filter.instrument.empty())
        add("m.instrument_id = (SELECT id FROM instruments WHERE identity = ?)", filter.instrument);
    if (!filter.protocol.empty()) add("m.protocol = ?", filter.protocol);
    if (!filter.kind.empty()) add("m.kind = ?", filter.kind);
    if (!filter.text.empty()) {
        std::string pattern = "%";
        for (char c : filter.text) {
            // Escaping makes LIKE wildcards literal: "50%" becomes "%50\%" before the closing "%"
            // is added.
            if (c == '%' || c == '_' || c == '\\') pattern += '\\';
            pattern += c;
        }
        add("m.description LIKE ? ESCAPE '\\'", pattern + "%");
    }
    // The optional separates any group (absent) from no group (""), which matches the column's ''
    // default.
    if (filter.group) add("m.group_name = ?", *filter.group);
    // shown adds no clause.
    if (filter.flagged == TFlaggedRows::hidden) add("m.flagged = 0");
    if (filter.flagged == TFlaggedRows::only) add("m.flagged = 1");
    // All ids travel as one JSON text parameter, whatever their count.
    if (!filter.ids.empty()) add("m.id IN (SELECT value FROM json_each(?))", idList(filter.ids));
    // "1" keeps "WHERE <condition>" valid when nothing restricts.
    if (condition.sql.empty()) condition.sql = "1";
    return condition;
}

std::string idList(const std::vector<int64_t>& ids) {
    std::string list = "[";
    for (int64_t id : ids)
        list += (list.size() > 1 ? "," : "") + std::to_string(id);
    return list + "]";
}

}  // namespace verdimet
