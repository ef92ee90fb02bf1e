/*
 * Checks the conversions between UTF-16 and UTF-8 in both directions. wide_to_string replaces what
 * it cannot pair, whereas wide_to_string_strict gives no value for the same input; both end at the
 * first NUL. The last test feeds one table through all three functions, so they must agree at the
 * edges of the surrogate ranges.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/utf16.hpp"

TEST(WideToString, StopsAtTheFirstNulAndPairsSurrogates) {
    // The NUL at index 4 hides X and Y. D801 DC00 is one character: 0x10000 + (1 << 10) + 0 =
    // U+10400, in UTF-8 F0 90 90 80.
    const char16_t buffer[] = {u'A', 0xD801, 0xDC00, u'é', 0, u'X', u'Y'};
    EXPECT_EQ(wide_to_string(std::u16string_view(buffer, 7)), "A\xF0\x90\x90\x80\xC3\xA9");
    // With no NUL inside the view, its length ends the text.
    EXPECT_EQ(wide_to_string(std::u16string_view(buffer, 1)), "A");
    EXPECT_EQ(wide_to_string(u""), "");
}

TEST(WideToString, ReplacesUnpairedSurrogates) {
    const struct {
        std::u16string units;
        std::string text;
    } cases[] = {
        {{0xD800}, "\xEF\xBF\xBD"},
        {{0xDC00, u'a'},
         "\xEF\xBF\xBD"
         "a"},
        {{0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {{u'a', 0xD83D}, "a\xEF\xBF\xBD"},
    };
    // EF BF BD is U+FFFD, written once for each unpaired unit. In D800 D800 DC00 just the first
    // unit is unpaired; the other two form U+10000.
    for (const auto& c : cases) {
        EXPECT_EQ(wide_to_string(c.units), c.text);
        EXPECT_FALSE(wide_to_string_strict(c.units).has_value());
    }
}

TEST(WideToString, StrictAcceptsWellFormedText) {
    const char16_t units[] = {u'K', 0xD83D, 0xDE00, 0, u'z'};
    EXPECT_EQ(wide_to_string_strict(std::u16string_view(units, 5)), "K\xF0\x9F\x98\x80");
}

TEST(Utf8ToUtf16, RoundTripsAndReplacesIllFormedBytes) {
    EXPECT_EQ(utf8_to_utf16("a\xC3\xA9\xF0\x9F\x98\x80"),
              (std::u16string{u'a', u'é', 0xD83D, 0xDE00}));
    EXPECT_EQ(utf8_to_utf16("a\xFFz"), (std::u16string{u'a', 0xFFFD, u'z'}));
    // A sequence cut short at the end gives one replacement for both bytes. In the next case A0
    // may not follow ED, so the three bytes are replaced one by one.
    EXPECT_EQ(utf8_to_utf16("\xE2\x82"), (std::u16string{0xFFFD}));
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));
    const std::string text = "C:\\Users\\ÄRGER\\Έγγραφα\\\xF0\x90\x90\x80.exe";
    EXPECT_EQ(wide_to_string(utf8_to_utf16(text)), text);
}

// Pairs at the edges of both surrogate ranges, as in U+1F3FF (D83C DFFF), go both ways.
TEST(Utf16, SurrogatePairsAtTheEdgesRoundTrip) {
    // For D83C DFFF the sum is 0x10000 + (0x3C << 10) + 0x3FF = 0x1F3FF; the next code point
    // carries into the high unit and gives D83D DC00.
    const struct {
        std::u16string units;
        std::string text;
    } cases[] = {
        {{0xD800, 0xDC00}, "\xF0\x90\x80\x80"}, // U+10000
        {{0xD83C, 0xDFFF}, "\xF0\x9F\x8F\xBF"}, // U+1F3FF
        {{0xD83D, 0xDC00}, "\xF0\x9F\x90\x80"}, // U+1F400
        {{0xDBFF, 0xDC00}, "\xF4\x8F\xB0\x80"}, // U+10FC00
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"}, // U+10FFFF
        {{0xD7FF}, "\xED\x9F\xBF"},             // just below the surrogates
        {{0xE000}, "\xEE\x80\x80"},             // just above them
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wide_to_string(c.units), c.text);
        EXPECT_EQ(wide_to_string_strict(c.units), c.text);
        EXPECT_EQ(utf8_to_utf16(c.text), c.units);
    }
}
