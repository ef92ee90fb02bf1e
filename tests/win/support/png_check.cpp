/*
 * Turns a PNG data URL back into header fields and RGBA pixels in stages that build on each other:
 * prefix, Base64 layout, Base64 decoding, a byte check of signature and IHDR, then WIC. The first
 * stage that fails names itself on stderr and ends the work, so a caller gets a completely filled
 * result or none.
 */
#include "support/png_check.hpp"

#include <cstdio>
#include <cstring>

#include <windows.h>

#include <shlwapi.h>
#include <wincodec.h>
#include <wincrypt.h>

#include "win/com_ptr.hpp"

namespace {

constexpr std::string_view PREFIX = "data:image/png;base64,";
constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// PNG stores integers with the most significant byte first: 00 00 01 00 gives 256.
std::uint32_t big_endian(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::optional<std::vector<std::uint8_t>> base64_decode(const std::string& text) {
    DWORD size = 0;
    // Without a buffer this call only asks for the size; the second call fills the buffer and sets
    // `size` to the bytes written.
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              nullptr, &size, nullptr, nullptr))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              bytes.data(), &size, nullptr, nullptr))
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

bool decode_pixels(const std::vector<std::uint8_t>& png, DecodedPng& out) {
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(factory.put()))))
        return false;
    ComPtr<IStream> stream;
    *stream.put() = SHCreateMemStream(png.data(), static_cast<UINT>(png.size()));
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The chain stops at the first failure, so no step uses an object that an earlier one did not
    // make.
    if (!stream ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.put())) ||
        FAILED(decoder->GetFrame(0, frame.put())) ||
        FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppRGBA,
                                     WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    // Width and height must already be set from the IHDR: a 32 × 32 image takes 4096 bytes in rows
    // of 128.
    out.rgba.assign(std::size_t{out.width} * out.height * 4, 0);
    return SUCCEEDED(converter->CopyPixels(nullptr, out.width * 4,
                                           static_cast<UINT>(out.rgba.size()), out.rgba.data()));
}

std::optional<DecodedPng> fail(const char* why) {
    std::fprintf(stderr, "not a PNG data URL: %s\n", why);
    return std::nullopt;
}

} // namespace

std::optional<DecodedPng> decode_png_data_url(const std::string& url) {
    if (url.compare(0, PREFIX.size(), PREFIX) != 0)
        return fail("prefix");
    const std::string text = url.substr(PREFIX.size());
    // Padded Base64 comes in groups of four, so ten characters are refused. Empty text passes here
    // but cannot pass the later size check.
    if (text.find_first_of("\r\n ") != std::string::npos || text.size() % 4 != 0)
        return fail("Base64 layout");
    const auto png = base64_decode(text);
    if (!png)
        return fail("Base64");
    // Signature, then the IHDR chunk: length 13, type, width, height, depth, colour type,
    // compression, filter, interlace.
    if (png->size() < 33 || std::memcmp(png->data(), SIGNATURE, 8) != 0 ||
        big_endian(png->data() + 8) != 13 || std::memcmp(png->data() + 12, "IHDR", 4) != 0)
        return fail("signature or IHDR");
    DecodedPng out;
    // The IHDR data starts at 16, after 8 signature, 4 length and 4 type bytes. The minimum of 33
    // (16 + 13 data + 4 checksum) keeps these reads inside the buffer.
    out.width = big_endian(png->data() + 16);
    out.height = big_endian(png->data() + 20);
    out.bit_depth = (*png)[24];
    out.colour_type = (*png)[25];
    out.interlace = (*png)[28];
    if (!decode_pixels(*png, out))
        return fail("pixels");
    return out;
}
