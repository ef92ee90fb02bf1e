/*
 * Adjusts raw 32-bit icon pixels inside the caller's own buffer, and separately wraps finished PNG
 * bytes as text that a page can load.
 */
#include "core/icon_pixels.hpp"

#include <algorithm>
#include <utility>

#include "core/base64.hpp"

void convert_icon_pixels(std::span<std::uint8_t> pixels, IconChannels order) {
    const std::size_t count = pixels.size() / 4;
    bool has_alpha = false;
    // The scan ends at the first non-zero alpha. Bytes after the last whole pixel are ignored,
    // since 10 bytes count as two pixels.
    for (std::size_t i = 0; i < count && !has_alpha; ++i)
        has_alpha = pixels[i * 4 + 3] != 0;
    const bool swap = order == IconChannels::rgba;
    if (!swap && has_alpha)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* pixel = pixels.data() + i * 4;
        if (swap)
            std::swap(pixel[0], pixel[2]);
        if (!has_alpha)
            pixel[3] = 255;
    }
}

void bgra_icon_to_rgba(std::span<std::uint8_t> pixels) {
    convert_icon_pixels(pixels, IconChannels::rgba);
}

bool has_visible_pixel(std::span<const std::uint8_t> pixels) {
    return std::ranges::any_of(pixels, [](std::uint8_t byte) { return byte != 0; });
}

std::string png_data_url(std::span<const std::uint8_t> png) {
    std::string url = "data:image/png;base64,";
    base64_append(url, png);
    return url;
}
