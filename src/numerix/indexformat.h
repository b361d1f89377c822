// Numbering the texts of an indexed formula group: "F%d" becomes "F1", "F2", ...
#pragma once

#include <string>

namespace ko {

// The longest text a numbered attribute yields; the rest is cut.
constexpr size_t kMaxIndexedText = 4095;

// Replaces the first maxConversions integer conversions of the text (d, i, o, u, x or X, with
// flags, width and precision) by the index, and "%%" by "%". The text comes from a formula
// file, so it never reaches printf: any other conversion ("%s", "%n", "%f", "%*d", "%ld"),
// and integer conversions beyond the first maxConversions, stay as they are written.
std::string formatWithIndex(const std::string& text, int index, int maxConversions);

}  // namespace ko
