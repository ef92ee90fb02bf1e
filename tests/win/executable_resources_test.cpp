// The built executable's resources and embedded page, read back through the real Win32 calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/default_window_icon.hpp"
#include "core/asset_table.hpp"
#include "support/paths.hpp"

namespace {

// Tessarin.exe mapped as a resource file, unmapped at the end.
class ExecutableImage : public ::testing::Test {
  protected:
    void SetUp() override {
        // Mapped as data only: none of its code runs and its imports are not loaded, yet the
        // resource functions work on the handle.
        module_ = LoadLibraryExW(test_paths::tessarin_exe().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }

    // Takes the type before the name, the reverse of FindResourceW. A missing resource gives an
    // empty string. The bytes belong to the mapped module, so they are copied and stay valid after
    // it is unmapped; resource handles need no freeing.
    std::string resource(LPCWSTR type, LPCWSTR name) const {
        HRSRC found = FindResourceW(module_, name, type);
        if (found == nullptr) {
            return {};
        }
        HGLOBAL loaded = LoadResource(module_, found);
        const auto* bytes = static_cast<const char*>(LockResource(loaded));
        return bytes == nullptr ? std::string()
                                : std::string(bytes, SizeofResource(module_, found));
    }

    HMODULE module_ = nullptr;
};

#pragma pack(push, 2)
// One entry of an icon group as stored in the resource, 14 bytes long. Default alignment would pad
// it to 16 and shift every entry after the first.
struct GroupIconEntry {
    // A byte cannot hold 256, so the format writes that size as 0; the same goes for the height.
    BYTE width;
    BYTE height;
    BYTE colors;
    BYTE reserved;
    WORD planes;
    WORD bit_count;
    DWORD bytes;
    // The number of the RT_ICON resource that holds this entry's image.
    WORD id;
};
#pragma pack(pop)

TEST_F(ExecutableImage, IconGroupHoldsSixPngImagesOfTheLogo) {
    const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(32512));
    ASSERT_GE(group.size(), 6u);
    // The group starts with a header of three 16-bit words, the third of which, at offset 4, is
    // the number of images.
    const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    ASSERT_EQ(count, 6);
    // Six entries make 6 + 6 * 14 = 90 bytes, with nothing after them.
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupIconEntry));
    const int expected_sizes[] = {16, 24, 32, 48, 64, 256};
    for (WORD i = 0; i < count; ++i) {
        GroupIconEntry entry{};
        // Copied out because entries start at 6, 20, 34 and so on, which are not all aligned for
        // the 32-bit field.
        std::memcpy(&entry, group.data() + 6 + i * sizeof(GroupIconEntry), sizeof entry);
        EXPECT_EQ(entry.width == 0 ? 256 : entry.width, expected_sizes[i]);
        EXPECT_EQ(entry.height == 0 ? 256 : entry.height, expected_sizes[i]);
        EXPECT_EQ(entry.bit_count, 32);
        const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
        ASSERT_EQ(image.size(), entry.bytes);
        // The eight-byte PNG signature shows that the image is stored as a PNG and not as a
        // bitmap.
        EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << "image " << i;
    }
}

TEST_F(ExecutableImage, IconLoadsAtTheSystemIconSizeWithTheLogosColours) {
    const auto [width, height] = system_icon_size();
    EXPECT_GE(width, 1);
    const auto loaded = load_app_icon(module_, width, height);
    // The message is evaluated only on failure, when the variant does hold the error text.
    ASSERT_TRUE(std::holds_alternative<RgbaImage>(loaded)) << std::get<std::string>(loaded);
    const RgbaImage& image = std::get<RgbaImage>(loaded);
    EXPECT_EQ(image.width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(image.height, static_cast<std::uint32_t>(height));
    ASSERT_EQ(image.rgba.size(), std::size_t{image.width} * image.height * 4);
    // Points at a pixel's red byte, with green, blue and alpha after it. Rows follow each other
    // without padding: in an image 32 wide, pixel (4, 16) starts at byte (16 * 32 + 4) * 4 = 2064.
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        return &image.rgba[(std::size_t{y} * image.width + x) * 4];
    };
    // The rounded square leaves the corner transparent; its left edge is mint (#68f1ce); the
    // bolt through the middle is dark (#102037).
    EXPECT_EQ(pixel(0, 0)[3], 0);
    // Sampled an eighth of the width in from the left, at half height. The tolerance of 8 per
    // channel leaves room for small differences from scaling.
    const std::uint8_t* mint = pixel(image.width / 8, image.height / 2);
    EXPECT_EQ(mint[3], 255);
    EXPECT_NEAR(mint[0], 0x68, 8);
    EXPECT_NEAR(mint[1], 0xF1, 8);
    EXPECT_NEAR(mint[2], 0xCE, 8);
    const std::uint8_t* bolt = pixel(image.width / 2, image.height / 2);
    EXPECT_EQ(bolt[3], 255);
    // Only upper limits: they lie well above the bolt's 0x10 and 0x20 and still far below the
    // mint's 0x68 and 0xF1.
    EXPECT_LT(bolt[0], 0x40);
    EXPECT_LT(bolt[1], 0x50);
}

TEST_F(ExecutableImage, IconResourceIsMissingFromAProgramWithoutOne) {
    // The module here is the test program itself, which has no such icon, so the loader must
    // answer with its error text.
    const auto loaded = load_app_icon(GetModuleHandleW(nullptr), 32, 32);
    EXPECT_TRUE(std::holds_alternative<std::string>(loaded));
}

TEST_F(ExecutableImage, ProcessManifestAsksForCommonControlsSixOnly) {
    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    for (const char* wanted :
         {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"", "type=\"win32\"",
          "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""}) {
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
    }
    // These settings must not appear in the manifest. The search is for plain text, so even a
    // mention in a comment there would fail.
    for (const char* unwanted : {"dpiAware", "dpiAwareness", "requestedExecutionLevel"}) {
        EXPECT_EQ(manifest.find(unwanted), std::string::npos) << unwanted;
    }
}

// The eight digits in the query are language 0000 and code page 04b0 and must match the block's
// translation entry. The value found points into `block`, so it is copied. "<missing>" makes an
// absent string show up clearly in the failed comparison.
std::wstring version_string(const std::vector<BYTE>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = L"\\StringFileInfo\\000004b0\\" + name;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) {
        return L"<missing>";
    }
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(VersionBlock, ReadsBackThroughTheVersionApi) {
    const std::wstring exe = test_paths::tessarin_exe();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << GetLastError();
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

    EXPECT_EQ(version_string(block, L"CompanyName"), L"calvidore");
    EXPECT_EQ(version_string(block, L"FileDescription"), L"Tessarin");
    EXPECT_EQ(version_string(block, L"FileVersion"), L"1.0.0");
    EXPECT_EQ(version_string(block, L"ProductName"), L"Tessarin");
    EXPECT_EQ(version_string(block, L"ProductVersion"), L"1.0.0");

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // Two 16-bit words, language and then code page: the same pair that version_string() puts in
    // its query.
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0000);
    EXPECT_EQ(translation[1], 0x04B0);

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, 0x40004u);
    EXPECT_EQ(fixed->dwFileType, 1u);
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
}

TEST(Executable, IsAStaticGuiSubsystemProgram) {
    std::ifstream in(std::filesystem::path(test_paths::tessarin_exe()), std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Makes sure the fixed header offset read next lies within the file.
    ASSERT_GT(image.size(), 0x200u);
    // Offset 0x3C of the DOS header holds the position of the PE header.
    const auto pe = *reinterpret_cast<const std::uint32_t*>(image.data() + 0x3C);
    // Skips the 4-byte PE signature and the 20-byte file header, then goes 68 bytes into the
    // optional header, where the subsystem is stored.
    const auto subsystem = *reinterpret_cast<const std::uint16_t*>(image.data() + pe + 24 + 68);
    EXPECT_EQ(subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // A dynamically linked runtime would leave its DLL name in the import table. The whole file is
    // searched, so the name may not occur anywhere else either.
    for (const char* dll : {"libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"}) {
        EXPECT_EQ(image.find(dll), std::string::npos) << dll;
    }
}

// Keys start with a slash, which becomes the separator after the folder: "/index.html" adds
// "\index.html". A file that cannot be opened gives an empty string, which the caller rejects.
std::string read_dist_file(std::string_view key) {
    std::wstring path = test_paths::page_dist_dir();
    for (char c : key) {
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, EachOfTheFourFilesDecompressesToThePageBuild) {
    const AssetTable table = embedded_assets();
    ASSERT_EQ(table.entries.size(), 4u);
    EXPECT_EQ(table.entries[0].key, "/index.html");
    // The middle of the name changes with the page build, so only the start and the extension are
    // fixed.
    EXPECT_TRUE(table.entries[1].key.starts_with("/assets/index-"));
    EXPECT_TRUE(table.entries[1].key.ends_with(".css"));
    EXPECT_TRUE(table.entries[2].key.starts_with("/assets/index-"));
    EXPECT_TRUE(table.entries[2].key.ends_with(".js"));
    EXPECT_EQ(table.entries[3].key, "/ornil.svg");
    for (const AssetEntry& entry : table.entries) {
        const std::string expected = read_dist_file(entry.key);
        // Checked first, so that an unreadable build file is reported as such and cannot match an
        // empty asset.
        ASSERT_FALSE(expected.empty()) << entry.key;
        const auto found = load_asset(table, entry.key);
        ASSERT_TRUE(found.has_value()) << entry.key;
        EXPECT_EQ(*found, expected) << entry.key;
    }
    EXPECT_FALSE(load_asset(table, "/favicon.ico").has_value());
}

} // namespace
