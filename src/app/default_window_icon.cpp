/*
 * Loads the application icon from a module's resources and turns it into RGBA pixels. The icon is
 * split into a colour and a mask bitmap, which are read as BGRA through the screen's device
 * context and then reordered. A failing system call ends the load with a text naming that call,
 * and the handles are released by their owners on each return.
 */
#include "app/default_window_icon.hpp"

#include <windows.h>

#include <utility>
#include <vector>

#include "shell/native_window.hpp"
#include "shell/win_error.hpp"
#include "win/bgra_bitmap_info.hpp"
#include "win/gdi_handles.hpp"

namespace {

constexpr int APP_ICON_RESOURCE = 32512;

// The screen's device context, released on every path.
struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ScreenDc() = default;
    // A copy would release the same device context twice.
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() {
        if (dc != nullptr) {
            ReleaseDC(nullptr, dc);
        }
    }
};

// The bitmap's pixels as top-down BGRA rows.
bool read_pixels(HDC dc, HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& out) {
    BITMAPINFO info = bgra_bitmap_info(width, height);
    // Four bytes per pixel: a 32 by 32 bitmap needs 4,096.
    out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // `GetDIBits` returns the number of rows it copied, so a partial read counts as a failure too.
    return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), out.data(), &info, DIB_RGB_COLORS) ==
           height;
}

} // namespace

std::pair<int, int> system_icon_size() {
    const int width = GetSystemMetrics(SM_CXICON);
    const int height = GetSystemMetrics(SM_CYICON);
    // `GetSystemMetrics` returns 0 on failure; each side then falls back to 32 on its own.
    return {width < 1 ? 32 : width, height < 1 ? 32 : height};
}

std::variant<RgbaImage, std::string> load_default_window_icon() {
    const auto [width, height] = system_icon_size();
    return load_app_icon(GetModuleHandleW(nullptr), width, height);
}

std::variant<RgbaImage, std::string> load_app_icon(HMODULE module, int width, int height) {
    UniqueIcon icon(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(APP_ICON_RESOURCE),
                                                  IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
    if (icon.get() == nullptr) {
        return error_text("LoadImageW", GetLastError());
    }
    ICONINFO parts{};
    if (!GetIconInfo(icon.get(), &parts)) {
        return error_text("GetIconInfo", GetLastError());
    }
    // `GetIconInfo` creates both bitmaps for the caller to delete, so they get owners before the
    // next return.
    const UniqueBitmap color(parts.hbmColor);
    const UniqueBitmap mask(parts.hbmMask);
    // A monochrome icon has no colour bitmap; it ends here with an error.
    if (!color) {
        return std::string("the icon has no colour bitmap");
    }
    // The image takes its size from the bitmap itself, not from the requested width and height.
    BITMAP size{};
    if (GetObjectW(color.get(), sizeof size, &size) == 0) {
        return error_text("GetObjectW", GetLastError());
    }
    ScreenDc screen;
    if (screen.dc == nullptr) {
        return error_text("GetDC", GetLastError());
    }
    std::vector<std::uint8_t> bgra;
    if (!read_pixels(screen.dc, color.get(), size.bmWidth, size.bmHeight, bgra)) {
        return error_text("GetDIBits", GetLastError());
    }
    bool has_alpha = false;
    // Byte 3 of each pixel is alpha. One non-zero value is enough to trust the channel; if all are
    // zero, using it would make the whole icon invisible.
    for (std::size_t i = 3; i < bgra.size(); i += 4) {
        has_alpha = has_alpha || bgra[i] != 0;
    }
    std::vector<std::uint8_t> mask_pixels;
    // The mask is read just when alpha is absent. It is expanded to the same four-byte layout, so
    // one index serves both buffers.
    if (!has_alpha && mask &&
        !read_pixels(screen.dc, mask.get(), size.bmWidth, size.bmHeight, mask_pixels)) {
        return error_text("GetDIBits", GetLastError());
    }

    RgbaImage image;
    image.width = static_cast<std::uint32_t>(size.bmWidth);
    image.height = static_cast<std::uint32_t>(size.bmHeight);
    image.rgba.resize(bgra.size());
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        // Red and blue change places: the bytes 29 17 10 become 10 17 29.
        image.rgba[i] = bgra[i + 2];
        image.rgba[i + 1] = bgra[i + 1];
        image.rgba[i + 2] = bgra[i];
        // An icon without alpha is opaque wherever its mask is black.
        image.rgba[i + 3] = has_alpha             ? bgra[i + 3]
                            : mask_pixels.empty() ? 0xFF
                            : mask_pixels[i] == 0 ? 0xFF
                                                  : 0x00;
    }
    return image;
}
