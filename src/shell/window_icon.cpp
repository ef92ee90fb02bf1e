/*
 * Builds a Windows icon from RGBA pixels. The pixels go, with red and blue swapped, into a 32-bit
 * colour bitmap, which CreateIconIndirect joins with a one-bit mask. The system copies both
 * bitmaps into the icon, so their owners delete them on return, whichever way the function ends.
 */
#include "shell/window_icon.hpp"

#include <cstring>

namespace {

// Owns one GDI object.
class UniqueGdiObject {
  public:
    explicit UniqueGdiObject(HGDIOBJ object) : object_(object) {}
    UniqueGdiObject(const UniqueGdiObject&) = delete;
    UniqueGdiObject& operator=(const UniqueGdiObject&) = delete;
    ~UniqueGdiObject() {
        if (object_)
            DeleteObject(object_);
    }
    HGDIOBJ get() const { return object_; }

  private:
    HGDIOBJ object_;
};

} // namespace

UniqueIcon icon_from_rgba(const RgbaImage& image) {
    const std::size_t pixels = std::size_t{image.width} * image.height;
    // The loop below reads four bytes per pixel, so a 16 by 16 image must bring exactly 1,024
    // bytes; an image without pixels gives an empty icon.
    if (pixels == 0 || image.rgba.size() != pixels * 4)
        return UniqueIcon();
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(image.width);
    // A negative height makes the bitmap top-down, so the first image row is also the first in
    // memory.
    header.bV5Height = -static_cast<LONG>(image.height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // In a little-endian 32-bit pixel these masks put blue in byte 0, green in 1, red in 2 and
    // alpha in 3, as the loop writes them.
    header.bV5RedMask = 0x00ff0000;
    header.bV5GreenMask = 0x0000ff00;
    header.bV5BlueMask = 0x000000ff;
    header.bV5AlphaMask = 0xff000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    UniqueGdiObject colour(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                            DIB_RGB_COLORS, &bits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    if (!colour.get() || !bits)
        return UniqueIcon();
    auto* bgra = static_cast<std::uint8_t*>(bits);
    for (std::size_t index = 0; index < pixels; ++index) {
        bgra[index * 4 + 0] = image.rgba[index * 4 + 2];
        bgra[index * 4 + 1] = image.rgba[index * 4 + 1];
        bgra[index * 4 + 2] = image.rgba[index * 4 + 0];
        bgra[index * 4 + 3] = image.rgba[index * 4 + 3];
    }
    UniqueGdiObject mask(
        CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr));
    // An icon needs a mask bitmap even when its colour bitmap carries alpha.
    if (!mask.get())
        return UniqueIcon();
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = static_cast<HBITMAP>(colour.get());
    info.hbmMask = static_cast<HBITMAP>(mask.get());
    return UniqueIcon(CreateIconIndirect(&info));
}
