#include "foundation/text.h"

namespace ko {

std::string intToText(int value) {
    return std::to_string(value);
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

std::string getToken(const std::string& text, int position, const std::string& separators) {
    auto isSeparator = [&](char c) { return separators.find(c) != std::string::npos; };
    size_t i = 0;
    const size_t n = text.size();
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
        if (token.empty()) return false;
        if (token == word) return true;
    }
}

}  // namespace ko
