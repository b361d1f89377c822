// A canvas that records what is drawn, with fixed-size characters.
#pragma once

#include <string>
#include <vector>

#include "data/canvas.h"

namespace testing_support {

// Stands in for a drawing surface in tests. Every text, fill and frame goes into a public list in
// call order. Text sizes come from the current font size alone, so layouts can be checked exactly
// without a real font.
class RecordingCanvas : public verdimet::TCanvas {
  public:
    struct Text {
        int x, y, fontSize;
        std::string text;
    };
    void setFontSize(int points) override { fontSize = points; }
    // Each character is half the font size wide. At the default size of 8, "Fv/Fm" (5 characters)
    // measures 5 * 8 / 2 = 20, and integer division drops any half point of an odd product.
    int textWidth(const std::string& text) override { return int(text.size()) * fontSize / 2; }
    int textHeight(const std::string&) override { return fontSize + 2; }
    // The clipping rectangle is ignored; only the position, the current font size and the text are
    // kept.
    void textRect(const ko::TRect&, int x, int y, const std::string& text) override {
        texts.push_back({x, y, fontSize, text});
    }
    void fillRect(const ko::TRect& rect, verdimet::TColor color) override {
        fills.push_back({rect, color});
    }
    void frameRect(const ko::TRect& rect, verdimet::TColor) override { frames.push_back(rect); }

    // The texts drawn, in order, joined by "|".
    std::string drawn() const {
        std::string out;
        for (const auto& t : texts)
            out += (out.empty() ? "" : "|") + t.text;
        return out;
    }

    int fontSize = 8;
    std::vector<Text> texts;
    std::vector<std::pair<ko::TRect, verdimet::TColor>> fills;
    std::vector<ko::TRect> frames;
};

}  // namespace testing_support
