// decode: every value of a document, as a table for a person or as one JSON object.
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "data/document.h"
#include "foundation/log.h"
#include "foundation/text.h"

namespace verdimet::cli {

namespace {

using Json = nlohmann::ordered_json;

// One labelled line of a value's cell: the label, the figure as drawn, and its number.
struct Reading {
    std::string label, text;
    double number;
};

// A value as both outputs show it; every text in UTF-8.
struct ValueSummary {
    int index = 0;
    std::string kind, title, time, gps, description, text, error;
    std::vector<Reading> readings;
    const TMeasureValue* measurement = nullptr;
};

// Each Latin-1 text is converted to UTF-8, while the column's time is used as it is. If the cell
// throws a ko::Exception, error is set and the fields filled before the try stay filled.
ValueSummary summarize(const TRecordWalk& walk, const TAnyValue& value) {
    const TColumnText column = walk.columnText(value);
    ValueSummary s;
    s.index = value.index;
    s.kind = ko::className(typeid(value));
    s.title = ko::windowsLatin1ToUtf8(column.id);
    s.time = column.time;
    s.gps = ko::windowsLatin1ToUtf8(column.gps);
    s.description = ko::windowsLatin1ToUtf8(value.description);
    // This is set before the cell is read, so a value whose cell fails still keeps its measurement
    // for the JSON results and transient.
    s.measurement = dynamic_cast<const TMeasureValue*>(&value);
    try {
        const TCellContent cell = value.cellContent();
        s.text = ko::windowsLatin1ToUtf8(cell.bigText());
        // Only reading, result and split items become readings; items of any other kind show only
        // through bigText.
        for (const TCellItem& item : cell.items)
            if (item.kind == TCellItem::reading || item.kind == TCellItem::result ||
                item.kind == TCellItem::split)
                s.readings.push_back({ko::windowsLatin1ToUtf8(item.label),
                                      ko::windowsLatin1ToUtf8(item.text), item.number});
    } catch (const ko::Exception& e) {
        // A nitrogen reading without its calibration cannot show its cell.
        s.error = e.what();
    }
    return s;
}

// A legacy item has no time, GPS, description or readings, and its measurement stays null. Its
// index comes from the caller.
ValueSummary summarize(const TLegacyItem& item, int index) {
    ValueSummary s;
    s.index = index;
    s.kind = "TLegacyItem";
    // Any kind other than ft is titled QY.
    s.title = item.kind == TLegacyItem::ft ? "Ft" : "QY";
    s.text = item.kind == TLegacyItem::ft ? item.ftText() : item.qyText();
    return s;
}

// A walk takes precedence, and legacy items are used only when there is none. Only one summary
// exists at a time, so a caller that prints as it goes never holds all of them.
void forEachValue(const TDocument& document, const std::function<void(const ValueSummary&)>& fn) {
    if (document.walk) {
        for (const auto& value : document.walk->values())
            fn(summarize(*document.walk, *value));
    } else {
        // Legacy items are numbered from 1: the first is item 1.
        for (size_t i = 0; i < document.legacyItems.size(); ++i)
            fn(summarize(document.legacyItems[i], int(i) + 1));
    }
}

// This takes the same branch as forEachValue, so the count always matches the number of calls it
// makes.
size_t valueCount(const TDocument& document) {
    return document.walk ? document.walk->values().size() : document.legacyItems.size();
}

// Only a TVerdimetRecord10a carries notes; any other record gives an empty text.
std::string notesOf(const TDocument& document) {
    auto* record = dynamic_cast<TVerdimetRecord10a*>(document.record.get());
    return record ? ko::windowsLatin1ToUtf8(record->notes) : std::string();
}

// ---- JSON

Json number(double value) {
    // JSON has no literal for NaN or infinity, so such a figure is written as null.
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// These keys are merged into the value's object by update. None of them (protocol, samples,
// results, transient) matches a key that valueJson sets.
Json measurementJson(const TMeasureValue& m, bool withSamples) {
    Json j;
    j["protocol"] = ko::windowsLatin1ToUtf8(m.protocol.displayName());
    j["samples"] = m.samples.size();
    Json results = Json::array();
    for (const TMeasureValue::TNumInfo& r : m.results)
        results.push_back({{"name", ko::windowsLatin1ToUtf8(r.name)},
                           {"value", number(r.value)},
                           {"visible", r.visible},
                           {"accuracy", r.accuracy}});
    j["results"] = results;
    if (withSamples) {
        Json transient = Json::array();
        // Each point becomes a two-element array [time, sample], taken at the same index of times
        // and samples.
        for (size_t i = 0; i < m.samples.size(); ++i)
            transient.push_back({m.times[i], m.samples[i]});
        j["transient"] = transient;
    }
    return j;
}

// Keys keep their insertion order because the type is ordered_json. Error appears only when set,
// and the measurement's keys follow last.
Json valueJson(const ValueSummary& s, bool withSamples) {
    Json readings = Json::object();
    for (const Reading& r : s.readings)
        readings[r.label] = number(r.number);
    Json v = {{"index", s.index}, {"kind", s.kind},      {"title", s.title},
              {"time", s.time},   {"gps", s.gps},        {"description", s.description},
              {"text", s.text},   {"readings", readings}};
    if (!s.error.empty()) v["error"] = s.error;
    if (s.measurement) v.update(measurementJson(*s.measurement, withSamples));
    return v;
}

// Written value by value, laid out as one dump of the whole object would be, so that a large
// record with its transients never sits in memory as one JSON tree.
void printJson(const TDocument& document, const DecodeOptions& options) {
    // The head is dumped as a complete object, for example {\n  "class": "X",\n  "notes": ""\n}.
    // Cutting its last two characters leaves it open, so the values array can be appended as a
    // third key.
    std::string head = Json{{"class", document.storedClass}, {"notes", notesOf(document)}}.dump(2);
    head.erase(head.size() - 2);  // the closing "\n}"
    std::cout << head << ",\n  \"values\": [";
    bool first = true;
    forEachValue(document, [&](const ValueSummary& s) {
        std::string item = valueJson(s, options.samples).dump(2);
        // Every newline gets four more blanks, which nests the item one level deeper. Stepping by
        // 5, the length of "\n    ", skips the text just inserted so it is never matched again.
        for (size_t at = 0; (at = item.find('\n', at)) != std::string::npos; at += 5)
            item.replace(at, 1, "\n    ");
        std::cout << (first ? "\n    " : ",\n    ") << item;
        first = false;
    });
    // With no values the array closes on its own line as "[]", which is how dump writes an empty
    // array.
    std::cout << (first ? "]" : "\n  ]") << "\n}\n";
}

// ---- the table

constexpr int kIndexWidth = 4;
constexpr int kTimeWidth = 22;
constexpr int kTitleWidth = 18;
constexpr int kLineWidth = 100;
// Six blanks, so that continuation lines start under the Time column, past the index and its
// two-blank gap.
const std::string kIndent(kIndexWidth + 2, ' ');

// Items joined by two blanks, wrapped into indented lines.
void printWrapped(const std::vector<std::string>& items) {
    std::string line;
    for (const std::string& item : items) {
        // The width is measured with displayWidth rather than bytes because the texts are UTF-8.
        // An item wider than the whole line still goes in, alone on its line, because the check is
        // skipped while the line is empty.
        if (!line.empty() && displayWidth(line) + 2 + displayWidth(item) > kLineWidth) {
            std::cout << line << "\n";
            line.clear();
        }
        line += (line.empty() ? kIndent : "  ") + item;
    }
    if (!line.empty()) std::cout << line << "\n";
}

void printValue(const ValueSummary& s, bool withSamples) {
    std::string figure = s.text;
    // A measurement without cell text shows its sample count instead, for example "1 sample" or "3
    // samples".
    if (s.measurement && figure.empty()) {
        const size_t count = s.measurement->samples.size();
        figure = std::to_string(count) + (count == 1 ? " sample" : " samples");
    }
    std::string index = std::to_string(s.index);
    // The index is right-aligned in four columns. An index with more digits, such as 12345, gets
    // no padding and pushes the columns right; max keeps the pad count from going negative.
    std::cout << std::string(size_t(std::max(0, kIndexWidth - int(index.size()))), ' ') << index
              << "  " << padded(s.time, kTimeWidth) << padded(s.title, kTitleWidth) << figure
              << "\n";

    std::vector<std::string> readings;
    for (const Reading& r : s.readings)
        readings.push_back(r.label + " " + r.text);
    printWrapped(readings);
    if (s.measurement && s.measurement->previous) {
        std::string chain;
        // The loop walks back through previous and prepends each protocol, so the oldest comes
        // first. For example, A followed by B gives "A -> B".
        for (auto* m = s.measurement; m; m = m->previous.get())
            chain = ko::windowsLatin1ToUtf8(m->protocol.displayName()) +
                    (chain.empty() ? "" : " -> ") + chain;
        std::cout << kIndent << "chain: " << chain << "\n";
    }
    if (!s.gps.empty()) {
        std::string gps = s.gps;
        // Newlines inside the GPS text become two blanks, so the position stays on one line.
        for (size_t at; (at = gps.find('\n')) != std::string::npos;)
            gps.replace(at, 1, "  ");
        std::cout << kIndent << "GPS: " << gps << "\n";
    }
    if (!s.description.empty()) std::cout << kIndent << "Description: " << s.description << "\n";
    if (!s.error.empty()) std::cout << kIndent << "Error: " << s.error << "\n";
    if (withSamples && s.measurement) {
        std::vector<std::string> points;
        const TMeasureValue& m = *s.measurement;
        for (size_t i = 0; i < m.samples.size(); ++i)
            points.push_back(std::to_string(m.times[i]) + ":" + std::to_string(m.samples[i]));
        // The heading appears only when there are points, and printWrapped prints nothing for an
        // empty list.
        if (!points.empty()) std::cout << kIndent << "transient (time in us:value):\n";
        printWrapped(points);
    }
}

void printTable(const TDocument& document, const DecodeOptions& options) {
    const size_t count = valueCount(document);
    std::cout << document.storedClass;
    // The stored class differs from the shown record's class when an older record was converted on
    // opening.
    if (document.record->storedClassName() != document.storedClass)
        std::cout << " (opened as " << document.record->storedClassName() << ")";
    // A walk counts values and legacy items count items, each in the singular when there is
    // exactly one.
    const char* noun =
        document.walk ? (count == 1 ? " value" : " values") : (count == 1 ? " item" : " items");
    std::cout << ", " << count << noun << "\n";
    // The header is left out for an empty document. Its "#" sits right-aligned over the index
    // column.
    if (count > 0)
        std::cout << padded(std::string(kIndexWidth - 1, ' ') + "#", kIndexWidth + 2)
                  << padded("Time", kTimeWidth) << padded("Title", kTitleWidth) << "Value\n";
    forEachValue(document, [&](const ValueSummary& s) { printValue(s, options.samples); });
    const std::string notes = notesOf(document);
    if (!notes.empty()) std::cout << "Notes:\n" << notes << "\n";
}

}  // namespace

// The image option selects a raw memory image instead of a data file. Warnings about dropped
// values go to stderr before any output, so stdout holds only the table or the JSON. Failures
// propagate as exceptions, so this returns 0 whenever it returns.
int runDecode(const DecodeOptions& options) {
    TDocumentOpener opener;
    TDocument document =
        options.image ? opener.openImageFile(options.file) : opener.openDataFile(options.file);
    if (document.walk)
        for (const TDroppedValue& dropped : document.walk->droppedValues())
            std::fprintf(
                stderr, "verdimet-cli: warning: the %s measurement of %s was left out: %s\n",
                ko::windowsLatin1ToUtf8(dropped.title).c_str(), timeText(dropped.time).c_str(),
                ko::windowsLatin1ToUtf8(dropped.error).c_str());
    if (options.json)
        printJson(document, options);
    else
        printTable(document, options);
    return 0;
}

}  // namespace verdimet::cli
