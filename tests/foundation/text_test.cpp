#include "foundation/text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "foundation/geometry.h"

namespace {

TEST(TextTest, GetTokenCountsNonEmptyRunsFromOne) {
    struct Case {
        const char* text;
        int position;
        const char* separators;
        const char* token;
    };
    const Case cases[] = {
        {"Verdimet-1234 Busy", 1, " ", "Verdimet-1234"},
        {"Verdimet-1234 Busy", 2, " ", "Busy"},
        {"Verdimet-1234 Busy", 3, " ", ""},
        {"Verdimet-1234 Busy", 0, " ", "Verdimet-1234"},
        {"  a,,b ", 1, " ,", "a"},
        {"  a,,b ", 2, " ,", "b"},
        {"  a,,b ", 0, " ,", ""},  // position 0 is the run at the very first character
        {"", 1, " ", ""},
        {"abc", 1, "", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ko::getToken(c.text, c.position, c.separators), c.token)
            << c.text << " @" << c.position;
}

TEST(TextTest, HasTokenStopsAtTheFirstEmptyToken) {
    EXPECT_TRUE(ko::hasToken("Verdimet-1 Boot", "Boot", " "));
    EXPECT_FALSE(ko::hasToken("Verdimet-1 Booting", "Boot", " "));
    // A leading separator makes position 0 empty, which ends the scan.
    EXPECT_FALSE(ko::hasToken(" Boot", "Boot", " "));
    EXPECT_FALSE(ko::hasToken("", "", " "));
}

TEST(TextTest, WindowsLatin1BecomesUtf8ByTheCodePage) {
    struct Case {
        std::string stored;
        std::string utf8;
    };
    const Case cases[] = {
        {"plain, \"quoted\"\r\n", "plain, \"quoted\"\r\n"},
        {"21.5\xB0"
         "C",
         "21.5°C"},
        {"Gr\xFCn \xFF", "Grün ÿ"},
        {"\x80 \x93x\x94 \x85", "€ “x” …"},  // the code page's own upper half
        {"\x81\x9D", "\u0081\u009D"},        // undefined there: kept as control characters
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ko::windowsLatin1ToUtf8(c.stored), c.utf8) << c.utf8;
        EXPECT_EQ(ko::utf8ToWindowsLatin1(c.utf8), c.stored) << c.utf8;  // and back
    }
}

// Texts typed in UTF-8 go into data files: what the code page cannot hold becomes '?'.
TEST(TextTest, Utf8BecomesWindowsLatin1WithAQuestionMarkForWhatItLacks) {
    EXPECT_EQ(ko::utf8ToWindowsLatin1("Blatt \xCE\xB1 \xE2\x82\xAC \xF0\x9F\x8C\xBF"),
              "Blatt ? \x80 ?");
    EXPECT_EQ(ko::utf8ToWindowsLatin1("cut \xC3"), "cut ?");  // a sequence broken off
    EXPECT_EQ(ko::utf8ToWindowsLatin1("\xBF"), "?");          // a stray continuation byte
}

TEST(TextTest, SmallHelpers) {
    for (const char* yes : {"yes", "True", "TRUE", "YeS"})
        EXPECT_TRUE(ko::isTrueText(yes)) << yes;
    for (const char* no : {"1", "ON", "", "true "})
        EXPECT_FALSE(ko::isTrueText(no)) << no;

    std::string text = "abz-AZ_äx";
    ko::toUpperAscii(text);
    EXPECT_EQ(text, "ABZ-AZ_äX");

    EXPECT_TRUE(ko::containsChar("a.b", '.'));
    EXPECT_FALSE(ko::containsChar("ab", '.'));
    EXPECT_FALSE(ko::containsChar("ab", '\0'));
    EXPECT_EQ(ko::intToText(-2147483647 - 1), "-2147483648");
}

TEST(GeometryTest, CentreAndInset) {
    ko::TRect rect{10, 20, 111, 61};
    EXPECT_EQ(ko::centreIn(rect, 20, 10), (ko::TPoint{50, 35}));
    EXPECT_EQ(ko::centreIn(rect, 120, 10), (ko::TPoint{1, 35}));  // toward zero when wider
    EXPECT_EQ(ko::insetByOne(rect), (ko::TRect{11, 21, 110, 60}));
}

// Results are shown and logged with fixedText where printf's "%.*f" wrote them before: the
// texts must not change by one byte, ties, signs, huge and special values included.
TEST(TextTest, FixedTextWritesWhatPrintfWrites) {
    const double special[] = {0.0,       -0.0,    0.125, 0.5,       1.5,
                              2.5,       -2.5,    1e300, -1e-300,   123456.5,
                              0.04999,   1.0 / 3, 1e16,  4095 - 16, INFINITY,
                              -INFINITY, NAN,     -NAN,  DBL_MAX,   DBL_TRUE_MIN};
    std::mt19937_64 random(22);
    std::vector<double> values(std::begin(special), std::end(special));
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(double(int64_t(random() % 2000001) - 1000000) / 1000);  // readings
    }
    char expected[400];
    for (double v : values)
        for (int digits : {0, 1, 2, 3, 4, 6, 15}) {
            std::snprintf(expected, sizeof expected, "%.*f", digits, v);
            ASSERT_EQ(ko::fixedText(v, digits), expected) << digits << " digits of " << v;
        }
}

}  // namespace

// What an editor of a stored text lets through: a code point the code page has, as its byte.
TEST(TextTest, WindowsLatin1ByteOfACodePoint) {
    const std::pair<char32_t, int> cases[] = {
        {U'A', 0x41},      {U'\u00B0', 0xB0}, {U'\u00FF', 0xFF},   {U'\u20AC', 0x80},
        {U'\u2013', 0x96}, {U'\u201C', 0x93}, {U'\u0081', 0x81},   {U'\u0080', -1},
        {U'\u2082', -1},   {U'\u03B1', -1},   {U'\U0001F33F', -1}, {0xD800, -1},
    };
    for (const auto& [code, byte] : cases)
        EXPECT_EQ(ko::windowsLatin1Byte(code), byte) << std::hex << uint32_t(code);
}
