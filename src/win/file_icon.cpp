/*
 * Turns file icons and icon bitmaps into PNG data URLs. A bitmap is first read into memory as
 * blue, green, red, alpha bytes, then checked for a visible pixel, and finally encoded by the
 * Windows Imaging Component into a memory stream whose bytes become the URL. For a path the bitmap
 * comes from the shell's image factory, with a second shell source under Wine. Handles are
 * released as soon as their pixels are read, and a failure at any step gives none.
 */
#include "win/file_icon.hpp"

#include <span>
#include <utility>

#include <shellapi.h>
#include <shobjidl.h>
#include <wincodec.h>

#include "core/icon_pixels.hpp"
#include "core/utf16.hpp"
#include "win/bgra_bitmap_info.hpp"
#include "win/com_apartment.hpp"
#include "win/com_ptr.hpp"
#include "win/running_under_wine.hpp"

namespace {

// Bounds the pixel buffer: 1,024 by 1,024 pixels at four bytes each are 4 MiB.
constexpr LONG MAX_ICON_SIDE = 1024;
constexpr int REQUESTED_SIDE = 256;

// The data URL of the PNG that an HGLOBAL stream holds, read in place.
std::optional<std::string> stream_data_url(IStream& stream) {
    // The length comes from the stream, since the memory block behind it can be larger than what
    // was written. A size that needs the high 32 bits is refused, because only the low part is
    // used below.
    STATSTG stat{};
    HGLOBAL memory = nullptr;
    if (FAILED(stream.Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.HighPart != 0 ||
        FAILED(GetHGlobalFromStream(&stream, &memory)))
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(memory));
    if (bytes == nullptr)
        return std::nullopt;
    // The URL must be built before the unlock, as the span points straight into the locked block.
    // The block itself belongs to the stream and is not freed here.
    std::string url = png_data_url(std::span(bytes, stat.cbSize.LowPart));
    GlobalUnlock(memory);
    return url;
}

// The shell's own large icon of a path, read from the icon's colour bitmap.
std::optional<BitmapPixels> shell_file_icon_pixels(const std::wstring& path) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON) == 0 ||
        info.hIcon == nullptr)
        return std::nullopt;
    // SHGetFileInfoW leaves the icon to the caller, and GetIconInfo makes new bitmaps for colour
    // and mask; each gets an owner, the unused mask too, or it would leak.
    const UniqueIconHandle icon(info.hIcon);
    ICONINFO parts{};
    if (!GetIconInfo(icon.get(), &parts))
        return std::nullopt;
    const UniqueBitmap colour(parts.hbmColor);
    const UniqueBitmap mask(parts.hbmMask);
    // A monochrome icon has only a mask and so no colour bitmap to read.
    if (!colour)
        return std::nullopt;
    return read_bitmap_pixels(colour.get());
}

// Converts the pixels in place into the byte order that the encoder takes (Wine's takes blue
// first; the PNG it writes is RGBA either way) and encodes them, so the pixels are neither copied
// nor swapped twice.
std::optional<std::string> pixels_data_url(BitmapPixels pixels) {
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(factory.put()))))
        return std::nullopt;
    ComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, so releasing the stream frees it.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        return std::nullopt;
    ComPtr<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)))
        return std::nullopt;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(frame.put(), options.put())) ||
        FAILED(frame->Initialize(options.get())) ||
        FAILED(frame->SetSize(pixels.width, pixels.height)))
        return std::nullopt;
    // SetPixelFormat writes back the format the encoder will really take, which can differ from
    // the one asked for. The conversion therefore waits for its answer, and a format other than
    // these two is refused.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppRGBA;
    if (FAILED(frame->SetPixelFormat(&format)))
        return std::nullopt;
    if (format == GUID_WICPixelFormat32bppRGBA)
        convert_icon_pixels(pixels.bytes, IconChannels::rgba);
    else if (format == GUID_WICPixelFormat32bppBGRA)
        convert_icon_pixels(pixels.bytes, IconChannels::bgra);
    else
        return std::nullopt;
    // Rows are packed without padding, so the stride is width times four: 1,024 bytes for 256
    // pixels. The frame has to be committed before the encoder, and the stream holds a complete
    // PNG only after both.
    if (FAILED(frame->WritePixels(pixels.height, pixels.width * 4,
                                  static_cast<UINT>(pixels.bytes.size()), pixels.bytes.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return std::nullopt;
    return stream_data_url(*stream.get());
}

} // namespace

std::optional<BitmapPixels> read_bitmap_pixels(HBITMAP bitmap) {
    BITMAP info{};
    if (GetObjectW(bitmap, sizeof info, &info) == 0)
        return std::nullopt;
    // Checked before the buffer is sized, so a zero or huge side never reaches the multiplication.
    if (info.bmWidth < 1 || info.bmWidth > MAX_ICON_SIDE || info.bmHeight < 1 ||
        info.bmHeight > MAX_ICON_SIDE)
        return std::nullopt;

    BITMAPINFO header = bgra_bitmap_info(info.bmWidth, info.bmHeight);

    BitmapPixels pixels{
        static_cast<std::uint32_t>(info.bmWidth), static_cast<std::uint32_t>(info.bmHeight), {}};
    pixels.bytes.assign(std::size_t{pixels.width} * pixels.height * 4, 0);

    UniqueDc dc(CreateCompatibleDC(nullptr));
    if (!dc || dc.get() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const int lines =
        GetDIBits(dc.get(), bitmap, 0, pixels.height, pixels.bytes.data(), &header, DIB_RGB_COLORS);
    dc.reset();
    // GetDIBits returns the number of lines it copied; a partial read is dropped rather than shown
    // with blank rows.
    if (lines != info.bmHeight)
        return std::nullopt;
    return pixels;
}

std::optional<std::string> icon_bitmap_data_url(UniqueBitmap bitmap) {
    auto pixels = read_bitmap_pixels(bitmap.get());
    // The pixels are now a copy, so the bitmap need not stay alive during encoding.
    bitmap.reset();
    if (!pixels || !has_visible_pixel(pixels->bytes))
        return std::nullopt;
    return pixels_data_url(*std::move(pixels));
}

std::optional<std::string> file_icon_data_url(const std::string& path) {
    // Declared first so that it is destroyed last: the COM pointers below must be released before
    // the apartment is left.
    const ComApartment apartment;
    if (!apartment.entered())
        return std::nullopt;
    const std::wstring wide_path = utf8_to_wide(path);
    ComPtr<IShellItemImageFactory> factory;
    if (FAILED(
            SHCreateItemFromParsingName(wide_path.c_str(), nullptr, IID_PPV_ARGS(factory.put()))) ||
        !factory)
        return std::nullopt;
    HBITMAP image = nullptr;
    const HRESULT got =
        factory->GetImage(SIZE{REQUESTED_SIDE, REQUESTED_SIDE}, SIIGBF_ICONONLY, &image);
    factory.reset();
    if (FAILED(got) || image == nullptr)
        return std::nullopt;
    // GetImage passes ownership of the bitmap to the caller.
    UniqueBitmap bitmap(image);
    auto pixels = read_bitmap_pixels(bitmap.get());
    bitmap.reset();
    if (!pixels)
        return std::nullopt;
    if (!has_visible_pixel(pixels->bytes)) {
        // Wine's image factory answers blank bitmaps while its shell draws file icons for real;
        // on Windows the factory's image is the only source.
        static const bool under_wine = running_under_wine();
        if (!under_wine)
            return std::nullopt;
        pixels = shell_file_icon_pixels(wide_path);
        if (!pixels || !has_visible_pixel(pixels->bytes))
            return std::nullopt;
    }
    return pixels_data_url(*std::move(pixels));
}
