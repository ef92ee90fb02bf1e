#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reads back what the icon code wrote: a "data:image/png;base64," URL, decoded with the system's
// own Base64 decoder, the PNG header checked byte by byte and the pixels decoded by WIC.
struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
    std::vector<std::uint8_t> rgba; // width × height × 4, rows top-down
};

// None, with a message on stderr, when the text is not a PNG data URL that decodes. The thread
// must be in a COM apartment.
std::optional<DecodedPng> decode_png_data_url(const std::string& url);
