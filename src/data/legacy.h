// The oldest records: an image of float items, each an Ft or a QY measurement.
#pragma once

#include <string>
#include <vector>

#include "data/vmdata.h"
#include "foundation/stream.h"

namespace verdimet {

struct TLegacyItem {
    enum Kind { ft, qy } kind;
    float value;    // as stored: Ft items carry Ft + 10
    bool overflow;  // stored as -1 (Ft) or -2 (QY): out of range

    // The grid texts of the Ft and the QY line (the other line holds a blank).
    std::string ftText() const;
    std::string qyText() const;
    // The Ft or QY figure the line shows, NaN when out of range.
    double number() const;
};

// The items of a legacy image, 4 bytes each in the machine's order; a remainder is ignored.
std::vector<TLegacyItem> legacyItems(const TVmData& record);

struct TLegacyExportOptions {
    bool ft = true;
    bool qy = true;
};

// The legacy text export: header, counts, then the Ft and QY lines.
void writeLegacyExport(ko::TStream& stream, const std::string& caption,
                       const std::vector<TLegacyItem>& items, const TLegacyExportOptions& options);

}  // namespace verdimet
