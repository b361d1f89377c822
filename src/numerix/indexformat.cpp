#include "numerix/indexformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ko {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits at pos; the value is held at kMaxIndexedText, more cannot show.
int readCount(const std::string& text, size_t& pos) {
    int value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        if (value > int(kMaxIndexedText)) value = int(kMaxIndexedText);
        ++pos;
    }
    return value;
}

// An integer conversion starting at a '%': its printf form rebuilt from the parts we allow,
// and the position after it. Empty when the text there is no integer conversion.
std::string integerConversion(const std::string& text, size_t& pos) {
    size_t i = pos + 1;
    std::string flags;
    while (i < text.size() && text[i] != '\0' && std::strchr("-+ #0", text[i])) {
        if (flags.find(text[i]) == std::string::npos) flags += text[i];
        ++i;
    }
    std::string conversion = "%" + flags;
    if (i < text.size() && isDigit(text[i])) conversion += std::to_string(readCount(text, i));
    if (i < text.size() && text[i] == '.') {
        ++i;
        conversion += "." + std::to_string(readCount(text, i));
    }
    if (i >= text.size() || text[i] == '\0' || !std::strchr("diouxX", text[i])) return {};
    conversion += text[i];
    pos = i + 1;
    return conversion;
}

}  // namespace

std::string formatWithIndex(const std::string& text, int index, int maxConversions) {
    std::string out;
    int used = 0;
    size_t pos = 0;
    while (pos < text.size() && out.size() < kMaxIndexedText) {
        if (text[pos] != '%') {
            out += text[pos++];
            continue;
        }
        if (pos + 1 < text.size() && text[pos + 1] == '%') {
            out += '%';
            pos += 2;
            continue;
        }
        size_t next = pos;
        std::string conversion =
            used < maxConversions ? integerConversion(text, next) : std::string();
        if (conversion.empty()) {
            out += text[pos++];  // kept as text; what follows is read as ordinary bytes
            continue;
        }
        char buffer[kMaxIndexedText + 1];
        int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), index);
        if (n > 0) out.append(buffer, std::min(size_t(n), kMaxIndexedText));
        ++used;
        pos = next;
    }
    if (out.size() > kMaxIndexedText) out.resize(kMaxIndexedText);
    return out;
}

}  // namespace ko
