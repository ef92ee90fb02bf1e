/*
 * Tests turning icons into PNG data URLs at two levels. Hand-made bitmaps go through
 * icon_bitmap_data_url and are decoded again with decode_png_data_url, so channel order, alpha and
 * size limits can be compared byte by byte. Real paths go through file_icon_data_url, and the
 * decoded size is held against what the shell answers for the same path at that moment. The
 * FileIcon fixture keeps a COM apartment open around its tests. The FileIconApartment tests go
 * without it, because they check how the call treats a thread's own COM state.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "core/utf16.hpp"
#include "support/png_check.hpp"
#include "support/shortcut_file.hpp"
#include "win/bgra_bitmap_info.hpp"
#include "win/com_apartment.hpp"
#include "win/com_ptr.hpp"
#include "win/file_icon.hpp"
#include "win/running_under_wine.hpp"

namespace {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A top-down 32-bit DIB section filled with `bgra`, four bytes per pixel.
UniqueBitmap make_bitmap(int width, int height, const std::vector<std::uint8_t>& bgra) {
    BITMAPINFO info = bgra_bitmap_info(width, height);
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // An empty `bgra` leaves the zeroed pixels of a new section. Otherwise it must hold exactly
    // width × height × 4 bytes, since the copy has no bound of its own. Rows of 32-bit pixels need
    // no padding, so one run fills the whole section.
    if (bitmap && !bgra.empty())
        std::copy(bgra.begin(), bgra.end(), static_cast<std::uint8_t*>(bits));
    return bitmap;
}

// The size of the bitmap that the shell gives for the same request as the icon code's.
std::optional<Size> shell_icon_size(const std::string& path) {
    // Needs COM on the calling thread, which the FileIcon fixture provides.
    ComPtr<IShellItemImageFactory> factory;
    if (FAILED(SHCreateItemFromParsingName(utf8_to_wide(path).c_str(), nullptr,
                                           IID_PPV_ARGS(factory.put()))))
        return std::nullopt;
    HBITMAP raw = nullptr;
    // 256 × 256 is a request, and the shell may answer with another size, so the size is read from
    // the bitmap itself. SIIGBF_ICONONLY keeps thumbnails of a file's content out of the
    // comparison.
    if (FAILED(factory->GetImage(SIZE{256, 256}, SIIGBF_ICONONLY, &raw)))
        return std::nullopt;
    // GetImage hands the bitmap over to its caller, so it is owned from here on.
    UniqueBitmap bitmap(raw);
    BITMAP info{};
    GetObjectW(bitmap.get(), sizeof info, &info);
    return Size{static_cast<std::uint32_t>(info.bmWidth),
                static_cast<std::uint32_t>(info.bmHeight)};
}

// Under Wine the image factory's bitmaps are blank and the shell's large file icon stands in.
std::optional<Size> shell_file_icon_size(const std::string& path) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(utf8_to_wide(path).c_str(), 0, &info, sizeof info,
                       SHGFI_ICON | SHGFI_LARGEICON) == 0)
        return std::nullopt;
    ICONINFO parts{};
    // GetIconInfo makes new bitmaps, so the icon can be destroyed at once, before the early
    // return, while both bitmaps have to be freed separately below.
    const BOOL read = GetIconInfo(info.hIcon, &parts);
    DestroyIcon(info.hIcon);
    if (!read)
        return std::nullopt;
    UniqueBitmap colour(parts.hbmColor);
    UniqueBitmap mask(parts.hbmMask);
    BITMAP bitmap{};
    GetObjectW(colour.get(), sizeof bitmap, &bitmap);
    return Size{static_cast<std::uint32_t>(bitmap.bmWidth),
                static_cast<std::uint32_t>(bitmap.bmHeight)};
}

// A picture, not a blank or single-coloured square: some pixel shows, and not all are alike.
bool shows_a_picture(const DecodedPng& png) {
    bool any_alpha = false;
    bool any_different = false;
    // Each pixel is compared with the first one, so a single differing pixel is enough. An empty
    // image or one of a single pixel can never count as a picture.
    for (std::size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
        any_alpha = any_alpha || png.rgba[i + 3] != 0;
        any_different = any_different || !std::equal(png.rgba.begin() + i, png.rgba.begin() + i + 4,
                                                     png.rgba.begin());
    }
    return any_alpha && any_different;
}

std::string own_path() {
    // The buffer has room for the longest path Windows allows. The returned length leaves out the
    // terminator, so the resize cuts the string right after the last character.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return wide_to_string(path);
}

// The process id in the name keeps test processes that run at the same time out of each other's
// files.
std::filesystem::path scratch_folder() {
    auto folder = std::filesystem::temp_directory_path() /
                  ("tessarin-icons-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    return folder;
}

// A fresh fixture is built for each test, so the apartment is entered before the body and left
// after it. COM pointers must therefore be released within the test.
class FileIcon : public testing::Test {
  protected:
    ComApartment apartment;
};

// The bytes B, G, R, A become R, G, B, A with no scaling by alpha: 10 20 30 40 turns into 30 20 10
// 40. Even the fully transparent first pixel keeps its colour.
TEST_F(FileIcon, BitmapWithAlphaKeepsEveryAlphaAndSwapsChannels) {
    // 3 × 2 pixels, rows top-down; the first pixel is fully transparent.
    const std::vector<std::uint8_t> bgra = {
        0x10, 0x20, 0x30, 0x00, 0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x00, 0xFF,
        0x00, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x01, 0x01, 0x02, 0x03, 0xFE,
    };
    const auto url = icon_bitmap_data_url(make_bitmap(3, 2, bgra));
    ASSERT_TRUE(url);
    const auto png = decode_png_data_url(*url);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 3u);
    EXPECT_EQ(png->height, 2u);
    EXPECT_EQ(png->bit_depth, 8);
    EXPECT_EQ(png->colour_type, 6) << "RGBA";
    EXPECT_EQ(png->interlace, 0);
    const std::vector<std::uint8_t> rgba = {
        0x30, 0x20, 0x10, 0x00, 0x30, 0x20, 0x10, 0x40, 0x00, 0x00, 0xFF, 0xFF,
        0x00, 0xFF, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x01, 0x03, 0x02, 0x01, 0xFE,
    };
    EXPECT_EQ(png->rgba, rgba);
}

// When no pixel has alpha, the fourth byte is taken as unused and written as FF: 10 20 30 00
// becomes 30 20 10 FF.
TEST_F(FileIcon, BitmapWithoutAlphaBecomesOpaque) {
    const std::vector<std::uint8_t> bgra = {0x10, 0x20, 0x30, 0x00, 0xAA, 0xBB, 0xCC, 0x00};
    const auto url = icon_bitmap_data_url(make_bitmap(1, 2, bgra));
    ASSERT_TRUE(url);
    const auto png = decode_png_data_url(*url);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->rgba,
              (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF}));
}

TEST_F(FileIcon, BitmapWithNoVisiblePixelIsNoIcon) {
    // All zero: what Wine's image factory answers, which the opacity rule would paint black.
    EXPECT_FALSE(icon_bitmap_data_url(make_bitmap(16, 16, {})));
    EXPECT_FALSE(icon_bitmap_data_url(make_bitmap(1, 1, {0, 0, 0, 0})));
    std::vector<std::uint8_t> one_dot(16 * 16 * 4, 0);
    // The lowest bit of one blue byte, in pixel 200 (row 12, column 8), is all that separates this
    // bitmap from the blank ones above.
    one_dot[4 * 200] = 0x01;
    const auto url = icon_bitmap_data_url(make_bitmap(16, 16, one_dot));
    ASSERT_TRUE(url);
    const auto png = decode_png_data_url(*url);
    ASSERT_TRUE(png);
    // Blue moves from offset 0 to offset 2 of the pixel, that is from byte 800 to byte 802.
    EXPECT_EQ(png->rgba[4 * 200 + 2], 0x01) << "blue";
    EXPECT_EQ(png->rgba[3], 0xFF) << "no alpha channel: opaque";
}

TEST_F(FileIcon, SidesAreBoundedByOneToThousandTwentyFour) {
    const auto grey = [](int width, int height) {
        // Every byte is 0x80, alpha included, so the pixels are visible and a refusal can come
        // from the size alone.
        return std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0x80);
    };
    const auto largest = icon_bitmap_data_url(make_bitmap(1024, 7, grey(1024, 7)));
    ASSERT_TRUE(largest);
    const auto png = decode_png_data_url(*largest);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 1024u);
    EXPECT_EQ(png->height, 7u);
    EXPECT_FALSE(icon_bitmap_data_url(make_bitmap(1025, 1, grey(1025, 1))));
    EXPECT_FALSE(icon_bitmap_data_url(make_bitmap(1, 1025, grey(1, 1025))));
    EXPECT_FALSE(icon_bitmap_data_url(UniqueBitmap()));
}

// A compatible bitmap has the screen's format and no bits that can be addressed directly. Nothing
// is drawn into it, so the test checks the size alone: 5 × 4 pixels of 4 bytes are 80 bytes.
TEST_F(FileIcon, DeviceDependentBitmapIsReadThroughADib) {
    HDC screen = GetDC(nullptr);
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen, 5, 4));
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(bitmap);
    const auto pixels = read_bitmap_pixels(bitmap.get());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 5u);
    EXPECT_EQ(pixels->height, 4u);
    EXPECT_EQ(pixels->bytes.size(), 5u * 4u * 4u);
}

TEST_F(FileIcon, ShellItemsGivePicturesOfTheShellIconSize) {
    const auto folder = scratch_folder();
    const auto document = folder / "notes.txt";
    CloseHandle(
        CreateFileW(document.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const auto shortcut = folder / "notes.lnk";
    make_shortcut(shortcut.wstring(), document.wstring());

    // A program, a system program, a folder, a plain document and a shortcut, so that icons from
    // different shell sources are covered.
    const std::string items[] = {
        own_path(),
        "C:\\windows\\system32\\notepad.exe",
        "C:\\windows",
        wide_to_string(document.wstring()),
        wide_to_string(shortcut.wstring()),
    };
    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        // The size is asked for anew for each item instead of being a constant, as it depends on
        // the shell and the item.
        const auto expected =
            running_under_wine() ? shell_file_icon_size(item) : shell_icon_size(item);
        ASSERT_TRUE(expected);
        const auto url = file_icon_data_url(item);
        ASSERT_TRUE(url);
        const auto png = decode_png_data_url(*url);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, expected->width);
        EXPECT_EQ(png->height, expected->height);
        EXPECT_EQ(png->colour_type, 6);
        EXPECT_EQ(png->bit_depth, 8);
        EXPECT_TRUE(shows_a_picture(*png));
    }
    std::filesystem::remove_all(folder);
}

TEST_F(FileIcon, MissingPathGivesNone) {
    EXPECT_FALSE(file_icon_data_url("C:\\no such folder\\nothing.exe"));
    EXPECT_FALSE(file_icon_data_url("relative\\nothing.txt"));
}

TEST(FileIconApartment, ThreadInAMultithreadedApartmentGetsNoIcon) {
    // Starts with a value, so the final check passes only if the call really returned nothing.
    std::optional<std::string> url = "unset";
    // An apartment belongs to a thread, so a thread of its own keeps the multithreaded one away
    // from the other tests. The join also makes `url` readable without a lock.
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        url = file_icon_data_url("C:\\windows\\system32\\notepad.exe");
        CoUninitialize();
    });
    worker.join();
    EXPECT_FALSE(url);
}

TEST(FileIconApartment, LeavesTheCallingThreadOutsideCom) {
    const auto url = file_icon_data_url("C:\\windows\\system32\\notepad.exe");
    EXPECT_TRUE(url);
    // Entering a multithreaded apartment succeeds only when the call left its own apartment.
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE would also be a success, but it would mean that the thread was still in a
    // multithreaded apartment. Both successes need a matching CoUninitialize.
    EXPECT_EQ(entered, S_OK);
    if (SUCCEEDED(entered))
        CoUninitialize();
}

} // namespace
