#pragma once

#include <cstdint>
#include <span>
#include <string>

// The byte order in which converted icon pixels are written.
enum class IconChannels { rgba, bgra };

// Converts 32-bit pixels read from a bitmap (blue, green, red, alpha) in place into `order`. An
// icon whose alpha bytes are all zero has no alpha channel and becomes fully opaque; as soon as
// one alpha byte is non-zero every alpha byte is kept as read.
void convert_icon_pixels(std::span<std::uint8_t> pixels, IconChannels order);

// The same into red, green, blue, alpha.
void bgra_icon_to_rgba(std::span<std::uint8_t> pixels);

// False when every byte is zero: no colour and no alpha, nothing that the rule above could show
// but a black square, so such a bitmap is no icon.
bool has_visible_pixel(std::span<const std::uint8_t> pixels);

// "data:image/png;base64," followed by the Base64 text of the PNG bytes.
std::string png_data_url(std::span<const std::uint8_t> png);
