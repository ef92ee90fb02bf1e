#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "win/gdi_handles.hpp"

// The icon that the shell shows for a path, as "data:image/png;base64,..." text; none when the
// path has no icon or anything on the way fails. Enters a COM apartment of its own.
std::optional<std::string> file_icon_data_url(const std::string& path);

// The pixels of a bitmap read as a top-down 32-bit DIB (blue, green, red, alpha per pixel); none
// unless both sides are 1 to 1,024 pixels and every line was read.
struct BitmapPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};
std::optional<BitmapPixels> read_bitmap_pixels(HBITMAP bitmap);

// Reads, converts and encodes an icon bitmap into its data URL (a non-interlaced 8-bit RGBA PNG
// through the Windows Imaging Component); none for a bitmap with no visible pixel or on any
// error. The bitmap is deleted once read. The thread must be in a COM apartment.
std::optional<std::string> icon_bitmap_data_url(UniqueBitmap bitmap);
