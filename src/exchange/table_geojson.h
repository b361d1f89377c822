// The value table as points for maps in GeoJSON (RFC 7946): a FeatureCollection with a Point
// feature for each value that has a position, [longitude, latitude] in decimal degrees (WGS 84).
// Its properties are the table's columns by their titles, units included ("Temperature [°C]"):
// Number, Time (ISO 8601), Kind, Title, every reading and result the value has, Description.
// Figures are numbers, those that are not finite null; other texts are strings.
#pragma once

#include "exchange/value_table.h"
#include "foundation/stream.h"

namespace verdimet {

// Returns how many values were written: those with a position.
size_t writeGeoJson(ko::TStream& stream, const TValueTable& table);

}  // namespace verdimet
