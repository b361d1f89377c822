// What measured values draw into, kept free of any UI toolkit: a grid cell's canvas, a chart
// series, and the description of a cell's content that both painting and the command line's
// JSON render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/geometry.h"

namespace verdimet {

using TColor = uint32_t;  // 0xRRGGBB
constexpr TColor clBlack = 0x000000;

class TCanvas {
  public:
    virtual ~TCanvas() = default;
    virtual void setFontSize(int points) = 0;
    virtual int textWidth(const std::string& text) = 0;
    virtual int textHeight(const std::string& text) = 0;
    // Draws text with its top-left corner at (x, y), clipped to the rectangle.
    virtual void textRect(const ko::TRect& clip, int x, int y, const std::string& text) = 0;
    virtual void fillRect(const ko::TRect& rect, TColor color) = 0;
    virtual void frameRect(const ko::TRect& rect, TColor color) = 0;
};

class TSeries {
  public:
    virtual ~TSeries() = default;
    virtual void addPoint(double x, double y, const std::string& label, TColor color) = 0;
    virtual double minY() const = 0;
    virtual double maxY() const = 0;
    virtual TColor color() const = 0;
};

// One element of a cell, top to bottom.
struct TCellItem {
    enum Kind {
        gap,       // `pixels` of empty space
        bigText,   // `text` in large type, centred
        reading,   // `label` left (65 %), the whole number `number` right
        result,    // `label` left (50 %), `text` right
        split,     // `label` left (65 %), `text` right
        centred,   // `text` in small type, centred
        emptyLine  // one small-type line of nothing
    };
    Kind kind = gap;
    std::string label;
    std::string text;
    double number = 0;  // the figure behind a reading or result line, or a big figure
    // A reading, result or split line, or a big figure given its number (a big text such as a
    // risk level has none).
    bool numeric = false;
    int pixels = 0;
};

struct TCellContent {
    static constexpr double kNoNumber = __builtin_nan("");

    std::vector<TCellItem> items;
    bool hasSwatch = false;  // a bar in swatchColor along the bottom
    TColor swatchColor = clBlack;

    TCellContent& addGap(int pixels);
    TCellContent& addBig(const std::string& text);
    // A big figure with the number it shows (NaN when it cannot be computed).
    TCellContent& addBig(const std::string& text, double number);
    TCellContent& addReading(const std::string& label, int value);
    TCellContent& addResult(const std::string& label, const std::string& text, double number);
    TCellContent& addSplit(const std::string& label, const std::string& text, double number);
    TCellContent& addCentred(const std::string& text);
    TCellContent& addEmptyLine();
    // Leaves out the first `count` result lines (those scrolled out of sight).
    void dropResults(size_t count);

    // The big figure as drawn ("" when none).
    std::string bigText() const;
};

// Draws the content into the cell; lines whose top comes within bottomMargin pixels of the
// cell's bottom are left out.
void paintCell(TCanvas& canvas, const ko::TRect& cell, const TCellContent& content,
               int bottomMargin = 0);

}  // namespace verdimet
