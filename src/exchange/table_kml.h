// The value table as points for maps in KML 2.2: a Placemark for each value that has a
// position, named by its number and title, with its description, the instrument's time as its
// TimeStamp, and every column of the table (Number, Time, Kind, Title, each reading and result
// by its title, units included, Description) as an ExtendedData Data element holding the
// table's text: figures that are not finite read NaN, Inf or -Inf there, as in the CSV.
#pragma once

#include "exchange/value_table.h"
#include "foundation/stream.h"

namespace verdimet {

// Returns how many values were written: those with a position.
size_t writeKml(ko::TStream& stream, const TValueTable& table);

}  // namespace verdimet
