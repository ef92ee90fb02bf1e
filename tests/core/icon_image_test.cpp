/*
 * Checks the steps that turn icon pixels into text a page can show: channel order and opacity are
 * fixed in place, then bytes are encoded as Base64 and given a data URL prefix. Pixels are four
 * bytes each, blue first on input. Opacity is decided over the whole bitmap and not pixel by
 * pixel, which several cases probe with a single non-zero byte at the end.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base64.hpp"
#include "core/icon_pixels.hpp"

namespace {

// Pointers or iterators do not convert to bytes, so the braces pick the range constructor and not
// a two-element list.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The second pixel keeps its alpha of 0 because the first has 0x40, so the bitmap does carry
// alpha.
TEST(IconPixels, SwapsBlueAndRedAndKeepsAlpha) {
    std::vector<std::uint8_t> pixels = {0x10, 0x20, 0x30, 0x40, 0x01, 0x02, 0x03, 0x00};
    bgra_icon_to_rgba(pixels);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0x40, 0x03, 0x02, 0x01, 0x00}));
}

// With no alpha set anywhere the channel is taken as unused, and each pixel becomes 0xFF;
// otherwise the icon would be invisible.
TEST(IconPixels, AllZeroAlphaBecomesOpaque) {
    std::vector<std::uint8_t> pixels = {0x10, 0x20, 0x30, 0x00, 0xAA, 0xBB, 0xCC, 0x00};
    bgra_icon_to_rgba(pixels);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF}));
}

TEST(IconPixels, OneNonZeroAlphaAnywhereKeepsEveryAlpha) {
    // The only non-zero alpha is in the last pixel: the transparent ones before it stay so.
    std::vector<std::uint8_t> pixels(4 * 5, 0);
    pixels[4 * 4 + 3] = 0x01;
    bgra_icon_to_rgba(pixels);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(pixels[i * 4 + 3], 0) << "pixel " << i;
    EXPECT_EQ(pixels[4 * 4 + 3], 0x01);
}

TEST(IconPixels, BlueFirstOrderKeepsChannelsAndAppliesTheSameOpacity) {
    std::vector<std::uint8_t> without_alpha = {0x10, 0x20, 0x30, 0x00, 0xAA, 0xBB, 0xCC, 0x00};
    convert_icon_pixels(without_alpha, IconChannels::bgra);
    EXPECT_EQ(without_alpha,
              (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0xFF, 0xAA, 0xBB, 0xCC, 0xFF}));
    std::vector<std::uint8_t> with_alpha = {0x10, 0x20, 0x30, 0x00, 0xAA, 0xBB, 0xCC, 0x01};
    // The conversion works in place, so the input is copied first to compare against.
    const auto read = with_alpha;
    convert_icon_pixels(with_alpha, IconChannels::bgra);
    EXPECT_EQ(with_alpha, read);
}

// A non-zero byte in any channel counts as visible, even colour with alpha 0, since such a bitmap
// is made opaque on conversion.
TEST(IconPixels, OnlyAnAllZeroBitmapHasNoVisiblePixel) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> pixels;
        bool visible;
    };
    std::vector<std::uint8_t> last_alpha(4 * 64, 0);
    last_alpha.back() = 0x01;
    std::vector<std::uint8_t> last_blue(4 * 64, 0);
    // Index 252 is the blue byte of the 64th and last pixel, so a scan that stops early or looks
    // at alpha alone fails.
    last_blue[4 * 63] = 0x01;
    const Case cases[] = {
        {"no pixels", {}, false},
        {"one blank pixel", {0, 0, 0, 0}, false},
        {"blank 256 x 256", std::vector<std::uint8_t>(4 * 256 * 256, 0), false},
        {"one alpha byte in the last pixel", last_alpha, true},
        {"colour without alpha in the last pixel", last_blue, true},
        {"opaque black", {0, 0, 0, 0xFF}, true},
        {"red without alpha", {0, 0, 0x01, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(has_visible_pixel(c.pixels), c.visible) << c.name;
}

// One leftover byte gives two characters and "==", two give three and "=", and a full group of
// three needs no padding.
TEST(Base64, PadsTheLastGroup) {
    struct Case {
        std::string_view input;
        std::string_view encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base64_encode(bytes_of(c.input)), c.encoded) << c.input;
}

// The first three bytes split into the six-bit values 62, 63, 62, 63, giving "+/+/" where the
// URL-safe alphabet would give "-_-_"; the last three give 0 to 3, "ABCD".
TEST(Base64, UsesTheStandardAlphabetForHighBits) {
    const std::vector<std::uint8_t> bytes = {0xFB, 0xFF, 0xBF, 0x00, 0x10, 0x83};
    EXPECT_EQ(base64_encode(bytes), "+/+/ABCD");
}

TEST(PngDataUrl, PrefixesTheBase64Text) {
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(png_data_url(png), "data:image/png;base64,iVBORw==");
}

} // namespace
