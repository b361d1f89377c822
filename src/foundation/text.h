// Small text helpers and the tokenizer for instrument replies and formula texts.
#pragma once

#include <string>

namespace ko {

std::string intToText(int value);
// The number with that many digits after the point (0 to kMaxFixedDigits), as "%.*f" writes it
// in the "C" locale, without printf's multi-precision arithmetic: every computed result is
// shown and logged this way.
inline constexpr int kMaxFixedDigits = 64;
std::string fixedText(double value, int digits);
// "NaN", "Inf" or "-Inf" for a number that is not finite: the words R, pandas and spreadsheets
// all read as numbers.
const char* nonFiniteText(double value);
// Turns a to z into A to Z in place; nothing else changes.
void toUpperAscii(std::string& text);
// True for "TRUE" or "YES" in any letter case.
bool isTrueText(const std::string& text);
// True when a character other than the zero character occurs in the text.
bool containsChar(const std::string& text, char c);

// The instrument's texts and the data files are in Windows Latin-1 (code page 1252: the degree
// sign is byte B0, the euro sign byte 80); this gives the same text in UTF-8. The five bytes the
// code page leaves undefined become the control characters of the same number, as Windows
// converts them.
std::string windowsLatin1ToUtf8(const std::string& text);
// The other way: a UTF-8 text in Windows Latin-1, '?' for each character the code page lacks.
std::string utf8ToWindowsLatin1(const std::string& text);
// The Windows Latin-1 byte of a code point (0 to 255), or -1 when the code page lacks it: the
// one mapping that editors of stored texts check what is typed against.
int windowsLatin1Byte(char32_t code);

// Bytes as printable ASCII: a byte outside 0x20-0x7E, and the backslash, as "\xHH". With a
// limit, only the first maxBytes bytes are shown, followed by "..." when there are more: for
// quoting bytes of a file to a user.
std::string escapedText(const std::string& bytes, size_t maxBytes = std::string::npos);

// The token at position (counting from 1) of a text cut at every separator; empty runs are no
// tokens. Position 0 is the run starting at the first character ("" when that is a separator).
std::string getToken(const std::string& text, int position, const std::string& separators);
// Whether getToken at 0, 1, 2 ... yields word before it yields "".
bool hasToken(const std::string& text, const std::string& word, const std::string& separators);

}  // namespace ko
