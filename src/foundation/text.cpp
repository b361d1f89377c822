/*
 * Converts numbers, ASCII letter case, truth words, Windows Latin-1 and UTF-8, separator-cut
 * tokens and escaped bytes to text. Both encoders share one table for bytes 0x80 to 0x9F and treat
 * every other byte as its own code point. utf8ToWindowsLatin1 decodes with nextCodePoint and looks
 * each code point up with windowsLatin1Byte, and hasToken calls getToken position by position.
 */
#include "foundation/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ko {

std::string intToText(int value) {
    return std::to_string(value);
}

const char* nonFiniteText(double value) {
    // Only NaN is tested; any other value gives "Inf" when above zero and "-Inf" otherwise.
    return std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
}

std::string fixedText(double value, int digits) {
    // Room for the longest: a sign, 309 digits before the point, the point and the digits.
    char buffer[1 + 309 + 1 + kMaxFixedDigits];
    // Digits are clamped first, so -3 counts as 0; fixedText(3.14159, 2) gives "3.14". An error
    // reported by to_chars gives "".
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                      std::clamp(digits, 0, kMaxFixedDigits));
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

void toUpperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

bool isTrueText(const std::string& text) {
    std::string upper = text;
    toUpperAscii(upper);
    return upper == "TRUE" || upper == "YES";
}

bool containsChar(const std::string& text, char c) {
    return c != '\0' && text.find(c) != std::string::npos;
}

namespace {

// Code points of bytes 80 to 9F; the rest of the upper half is Latin-1 itself.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code point of the UTF-8 sequence at `at`, which moves past it; U+FFFD for a broken one.
char32_t nextCodePoint(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at++);
    if (first < 0x80) return first;
    // Lead bytes 0xC0-0xDF take one continuation byte, 0xE0-0xEF two, 0xF0 and up three, and
    // 0x80-0xBF is a stray continuation byte. The mask below then keeps 5, 4 or 3 bits of the lead
    // byte.
    const int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
    // A sequence cut off by the end of the text consumes only its lead byte, so each remaining
    // continuation byte yields its own U+FFFD on later calls.
    if (more < 0 || at + size_t(more) > text.size()) return 0xFFFD;
    char32_t code = first & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        // A bad byte is not consumed and starts the next call. Example: C3 A9 gives 0x03 from the
        // lead byte, then 0x03 << 6 | 0x29 = 0xE9.
        if ((byte(at) & 0xC0) != 0x80) return 0xFFFD;
        code = code << 6 | (byte(at++) & 0x3F);
    }
    return code;
}

}  // namespace

std::string utf8ToWindowsLatin1(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const int byte = windowsLatin1Byte(nextCodePoint(text, at));
        out += byte < 0 ? '?' : char(byte);
    }
    return out;
}

int windowsLatin1Byte(char32_t code) {
    // U+00E9 gives 0xE9 here. Anything else, code points 0x80-0x9F included, is searched in the
    // table, where position i means byte 0x80 + i.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return int(code);
    const auto* high = std::find(std::begin(kHigh), std::end(kHigh), code);
    return high != std::end(kHigh) ? 0x80 + int(high - std::begin(kHigh)) : -1;
}

std::string windowsLatin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Table entries are char16_t, so three UTF-8 bytes always suffice; byte 0xE9 is below
        // 0x800 and becomes C3 A9.
        const char32_t code = c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c;
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | code >> 6);
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xE0 | code >> 12);
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::string getToken(const std::string& text, int position, const std::string& separators) {
    auto isSeparator = [&](char c) { return separators.find(c) != std::string::npos; };
    size_t i = 0;
    const size_t n = text.size();
    // A negative position counts as 0, whose leading run may be empty. With "," as separator,
    // ",a,,b" gives "" at 0, "a" at 1, "b" at 2 and "" at 3.
    if (position <= 0) {
        while (i < n && !isSeparator(text[i]))
            ++i;
        return text.substr(0, i);
    }
    int index = 0;
    while (i < n) {
        while (i < n && isSeparator(text[i]))
            ++i;
        if (i == n) break;
        size_t start = i;
        while (i < n && !isSeparator(text[i]))
            ++i;
        if (++index == position) return text.substr(start, i - start);
    }
    return std::string();
}

bool hasToken(const std::string& text, const std::string& word, const std::string& separators) {
    for (int position = 0;; ++position) {
        std::string token = getToken(text, position, separators);
        // An empty word is never found: the empty token ends the loop before it is compared.
        if (token.empty()) return false;
        if (token == word) return true;
    }
}

std::string escapedText(const std::string& bytes, size_t maxBytes) {
    const size_t shown = std::min(bytes.size(), maxBytes);
    std::string text;
    for (size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The text A followed by a backslash becomes "A\x5C"; with maxBytes 2, "abc" becomes
        // "ab...".
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += char(c);
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            text += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
        }
    }
    if (shown < bytes.size()) text += "...";
    return text;
}

}  // namespace ko
