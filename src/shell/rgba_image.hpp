#pragma once

#include <cstdint>
#include <vector>

// An image as rows of red, green, blue and alpha bytes, top row first.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes
};
