#include "exchange/table_geojson.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace verdimet {

namespace {

using Json = nlohmann::ordered_json;

// A figure as a number (null when not finite), any other text as a string.
Json figure(const std::string& text) {
    const auto number = tableNumber(text);
    if (!number) return text;
    if (!std::isfinite(number->value)) return nullptr;
    return number->value;
}

void write(ko::TStream& stream, const std::string& text) {
    stream.write(text.data(), int(text.size()));
}

}  // namespace

size_t writeGeoJson(ko::TStream& stream, const TValueTable& table) {
    write(stream, "{\"type\":\"FeatureCollection\",\"features\":[");
    size_t placed = 0;
    const char* const* leading = TValueTable::kLeadingColumns;
    for (const TTableRow& row : table.rows()) {
        const auto position = tablePosition(row);
        if (!position) continue;

        Json properties = {{leading[0], row.number},
                           {leading[1], row.time.empty() ? Json() : Json(row.time)},
                           {leading[2], row.kind},
                           {leading[3], row.title}};
        const std::vector<const std::string*> cells = table.namedCells(row);
        for (size_t c = 0; c < cells.size(); ++c)
            if (cells[c]) properties[table.namedColumns()[c]] = figure(*cells[c]);
        properties[TValueTable::kTrailingColumns[2]] = row.description;
        const Json feature = {
            {"type", "Feature"},
            {"geometry",
             {{"type", "Point"}, {"coordinates", {position->longitude, position->latitude}}}},
            {"properties", std::move(properties)}};
        // One feature a line; a text that is not UTF-8 cannot come from the table, but would
        // not make the file unreadable either.
        write(stream, (placed++ ? ",\n" : "\n") +
                          feature.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    write(stream, "\n]}\n");
    return placed;
}

}  // namespace verdimet
