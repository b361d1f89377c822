/*
 * Splits a legacy image into float items and formats them for the grid and for the text export.
 * Each item is classed by its value: the sentinels -1 and -2 mark out-of-range Ft and QY items.
 * Other values above 1 are Ft items, stored with 10 added, and everything else is a QY item.
 */
#include "data/legacy.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/log.h"

namespace verdimet {

std::string TLegacyItem::ftText() const {
    if (kind != ft) return " ";
    // "%.0f" rounds, so a stored 123.6 shows as "114".
    return overflow ? "Overflow" : ko::formatText("%.0f", double(value) - 10);
}

std::string TLegacyItem::qyText() const {
    if (kind != qy) return " ";
    return overflow ? "Overflow" : ko::formatText("%.4f", double(value));
}

double TLegacyItem::number() const {
    if (overflow) return std::nan("");
    return kind == ft ? double(value) - 10 : double(value);
}

std::vector<TLegacyItem> legacyItems(const TVmData& record) {
    std::vector<TLegacyItem> items;
    const int count = record.length() / 4;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        float x;
        // Copied with memcpy because the image bytes need not be aligned for a float.
        std::memcpy(&x, record.data() + 4 * i, 4);
        // Exactly 1.0, zero, negative values other than the sentinels, and NaN all fall through to
        // QY.
        if (x == -1.0f)
            items.push_back({TLegacyItem::ft, x, true});
        else if (x == -2.0f)
            items.push_back({TLegacyItem::qy, x, true});
        else if (x > 1.0f)
            items.push_back({TLegacyItem::ft, x, false});
        else
            items.push_back({TLegacyItem::qy, x, false});
    }
    return items;
}

void writeLegacyExport(ko::TStream& out, const std::string& caption,
                       const std::vector<TLegacyItem>& items, const TLegacyExportOptions& options) {
    // Counted as the export always has: only Ft readings above 1 are Ft items.
    auto isFt = [](const TLegacyItem& item) {
        // Overflowed Ft items are therefore counted among the QY items, and they appear on the QY
        // line with their stored -1.
        return item.kind == TLegacyItem::ft && !item.overflow;
    };
    int ftCount = 0;
    for (const TLegacyItem& item : items)
        ftCount += isFt(item);
    const int qyCount = int(items.size()) - ftCount;

    out.print("Verdimet ASCII Export File\n");
    out.print("-----------------------------------\n");
    out.print("File Name: %s\n", caption.c_str());
    if (options.ft) out.print("number FT items:\t%d\n", ftCount);
    if (options.qy) out.print("number QY items:\t%d\n", qyCount);
    out.print("-----------------------------------\n");
    // An empty image gives the header with zero counts and no lines.
    if (items.empty()) return;

    auto writeLines = [&](bool wantFt, const char* name, auto writeValue) {
        for (size_t i = 0; i < items.size(); ++i)
            if (isFt(items[i]) == wantFt) out.print("\t%d", int(i));
        out.print("\n%s", name);
        for (const TLegacyItem& item : items)
            if (isFt(item) == wantFt) writeValue(item.value);
        out.print("\n");
    };
    auto writeFt = [&](float x) {
        // Truncated towards zero; a reading beyond the int range (a damaged file) stays whole.
        const double ft = std::trunc(double(x) - 10);
        if (std::fabs(ft) <= double(INT32_MAX))
            out.print("\t%d", int(ft));
        else
            out.print("\t%.0f", ft);
    };
    if (options.ft) writeLines(true, "Ft", writeFt);
    if (options.qy) writeLines(false, "QY", [&](float x) { out.print("\t%.4f", double(x)); });
}

}  // namespace verdimet
