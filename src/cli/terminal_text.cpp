#include "cli/terminal_text.h"

namespace verdimet::cli {

std::string latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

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
