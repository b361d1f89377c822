/*
 * Measures and pads UTF-8 text for terminal columns, counting one column per character.
 */
#include "cli/terminal_text.h"

namespace verdimet::cli {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so an 'é' stored in two
// bytes counts as one column.
int displayWidth(const std::string& utf8) {
    int width = 0;
    for (unsigned char c : utf8)
        width += (c & 0xC0) != 0x80;
    return width;
}

std::string padded(const std::string& utf8, int width) {
    const int used = displayWidth(utf8);
    return utf8 + std::string(size_t(used < width ? width - used : 1), ' ');
}

}  // namespace verdimet::cli
