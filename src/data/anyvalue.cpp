/*
 * Writes the root's columns of an export row and formats the GPS text that those rows use.
 */
#include "data/anyvalue.h"

namespace verdimet {

void TAnyValue::writeRow(ko::TStream& stream, uint8_t flags) {
    stream.print("%s\t", timeText(time).c_str());
    if (flags & wfGps) stream.print("%s\t", gpsText().c_str());
}

std::string TAnyValue::gpsText() const {
    if (gps.empty()) return "NA";
    std::string text = gps;
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace verdimet
