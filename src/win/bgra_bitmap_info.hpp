#pragma once

#include <windows.h>

// The header of a top-down bitmap of `width` by `height` pixels, four bytes (BGRA) each: the form
// in which pixels are read with GetDIBits and made with CreateDIBSection.
inline BITMAPINFO bgra_bitmap_info(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
