/*
 * Builds a grid cell's content as a list of items and paints it from the top down. The add methods
 * append one item each and return the content, so calls chain. paintCell walks the items, moving
 * down by a gap's pixels or by a band of 1.3 text heights. When the content has a swatch, it draws
 * a colour bar at the bottom.
 */
#include "data/canvas.h"

#include "foundation/log.h"

namespace verdimet {

namespace {
constexpr int kSmallFont = 8;
constexpr int kBigFont = 16;
constexpr int kLabelIndent = 5;

TCellItem makeItem(TCellItem::Kind kind, const std::string& label, const std::string& text,
                   double number, bool numeric = true) {
    TCellItem item;
    item.kind = kind;
    item.label = label;
    item.text = text;
    item.number = number;
    item.numeric = numeric;
    return item;
}
}  // namespace

TCellContent& TCellContent::addGap(int pixels) {
    TCellItem item;
    item.pixels = pixels;
    items.push_back(item);
    return *this;
}

TCellContent& TCellContent::addBig(const std::string& text) {
    // Without a number, the item is marked non-numeric and stores kNoNumber.
    items.push_back(makeItem(TCellItem::bigText, "", text, kNoNumber, false));
    return *this;
}

TCellContent& TCellContent::addBig(const std::string& text, double number) {
    items.push_back(makeItem(TCellItem::bigText, "", text, number));
    return *this;
}

TCellContent& TCellContent::addReading(const std::string& label, int value) {
    items.push_back(makeItem(TCellItem::reading, label, ko::formatText("%d", value), value));
    return *this;
}

TCellContent& TCellContent::addResult(const std::string& label, const std::string& text,
                                      double number) {
    items.push_back(makeItem(TCellItem::result, label, text, number));
    return *this;
}

TCellContent& TCellContent::addSplit(const std::string& label, const std::string& text,
                                     double number) {
    items.push_back(makeItem(TCellItem::split, label, text, number));
    return *this;
}

TCellContent& TCellContent::addCentred(const std::string& text) {
    items.push_back(makeItem(TCellItem::centred, "", text, 0, false));
    return *this;
}

TCellContent& TCellContent::addEmptyLine() {
    items.push_back(makeItem(TCellItem::emptyLine, "", "", 0, false));
    return *this;
}

// Removes the first count result items, in order, and leaves items of other kinds. If there are
// fewer results than count, all of them go.
void TCellContent::dropResults(size_t count) {
    for (auto it = items.begin(); count > 0 && it != items.end();) {
        if (it->kind == TCellItem::result) {
            it = items.erase(it);
            --count;
        } else {
            ++it;
        }
    }
}

// Returns the text of the first big item, or an empty string when there is none.
std::string TCellContent::bigText() const {
    for (const TCellItem& item : items)
        if (item.kind == TCellItem::bigText) return item.text;
    return std::string();
}

void paintCell(TCanvas& canvas, const ko::TRect& cell, const TCellContent& content,
               int bottomMargin) {
    const int width = cell.right - cell.left;
    int y = cell.top;
    for (const TCellItem& item : content.items) {
        if (item.kind == TCellItem::gap) {
            y += item.pixels;
            continue;
        }
        // Gaps move y without this check. The first drawn item that would start within
        // bottomMargin of the bottom ends painting; a margin of 0 or less never stops it.
        if (bottomMargin > 0 && y >= cell.bottom - bottomMargin) break;
        canvas.setFontSize(item.kind == TCellItem::bigText ? kBigFont : kSmallFont);
        const std::string& sample =
            item.kind == TCellItem::bigText || item.kind == TCellItem::centred ? item.text
                                                                               : item.label;
        // The height of '0' is used for an item without text, so an empty line still takes a band.
        const int textHeight = canvas.textHeight(sample.empty() ? std::string("0") : sample);
        // The band is 13/10 of the text height, so a 10-pixel text takes 13 pixels.
        const int band = textHeight * 13 / 10;
        switch (item.kind) {
            case TCellItem::bigText:
            case TCellItem::centred: {
                ko::TRect line{cell.left, y, cell.right, y + band};
                ko::TPoint at = ko::centreIn(line, canvas.textWidth(item.text), textHeight);
                canvas.textRect(cell, at.x, at.y, item.text);
                break;
            }
            case TCellItem::reading:
            case TCellItem::result:
            case TCellItem::split: {
                // Results split at half the width, while readings and split items split at 65%. In
                // a 200-pixel cell, the text therefore starts 100 or 130 pixels in.
                const int percent = item.kind == TCellItem::result ? 50 : 65;
                const int middle = cell.left + width * percent / 100;
                canvas.textRect({cell.left, y, middle, y + band}, cell.left + kLabelIndent, y,
                                item.label);
                canvas.textRect({middle, y, cell.right, y + band}, middle, y, item.text);
                break;
            }
            default:
                break;
        }
        y += band;
    }
    if (content.hasSwatch) {
        // A 20-pixel bar along the bottom, inset by one pixel, is filled and then framed in black.
        ko::TRect bar = ko::insetByOne({cell.left, cell.bottom - 20, cell.right, cell.bottom});
        canvas.fillRect(bar, content.swatchColor);
        canvas.frameRect(bar, clBlack);
    }
}

}  // namespace verdimet
