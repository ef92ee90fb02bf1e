// Microsoft's WebView2 loader written out of the executable's copy into the data folder and
// loaded from there: written only when missing or different, never loaded when the file there
// is not the carried one, and with its documented entry points. Under Wine no runtime exists,
// so the loaded loader answers "file not found" for the runtime's version.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/webview2_com.hpp"
#include "shell/webview2_loader.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class WebView2Loader : public ::testing::Test {
  protected:
    void SetUp() override {
        loader_ = read_bytes(fs::path(TESSARIN_WEBVIEW2_SDK_DIR) / L"x64" / L"WebView2Loader.dll");
        licence_ = read_bytes(fs::path(TESSARIN_WEBVIEW2_SDK_DIR) / L"LICENSE.txt");
        ASSERT_EQ(loader_.size(), 165968u);
        ASSERT_EQ(licence_.size(), 1487u);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // One folder per test: a loaded loader cannot be removed until the process ends.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = fs::path(temp) / (L"tessarin-loader-" + std::to_wstring(GetCurrentProcessId()) +
                                    L"-" + std::wstring(test.begin(), test.end()));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::vector<std::uint8_t> loader_;
    std::vector<std::uint8_t> licence_;
    fs::path folder_;
};

TEST_F(WebView2Loader, IsWrittenUnderItsVersionWithItsLicenceAndLoadedByFullPath) {
    auto entry = load_webview2_loader(loader_, licence_, folder_);
    ASSERT_TRUE(entry.ok()) << entry.error();
    const fs::path path = webview2_loader_path(folder_);
    EXPECT_EQ(path.filename().wstring(), L"WebView2Loader-1.0.2903.40.dll");
    EXPECT_EQ(read_bytes(path), loader_);
    EXPECT_EQ(read_bytes(webview2_licence_path(folder_)), licence_);
    EXPECT_FALSE(fs::exists(fs::path(path) += L".partial"));

    HMODULE loaded = GetModuleHandleW(path.c_str());
    ASSERT_NE(loaded, nullptr) << "the loader was not loaded from the data folder";
    EXPECT_EQ(reinterpret_cast<void*>(entry.value().create_environment),
              reinterpret_cast<void*>(
                  GetProcAddress(loaded, "CreateCoreWebView2EnvironmentWithOptions")));

    // No runtime here: the loader says so at once, as it does on a machine without one.
    CoTaskString version;
    EXPECT_EQ(entry.value().browser_version(nullptr, version.put()),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(WebView2Loader, SameFileIsKeptAndDifferentFileIsReplaced) {
    ASSERT_TRUE(load_webview2_loader(loader_, licence_, folder_).ok());
    const fs::path path = webview2_loader_path(folder_);
    const auto first_write = fs::last_write_time(path);
    ASSERT_TRUE(load_webview2_loader(loader_, licence_, folder_).ok());
    EXPECT_EQ(fs::last_write_time(path), first_write) << "an unchanged loader was written again";

    // A different file under the name (an older or damaged copy) is replaced before the load.
    const fs::path other = folder_ / L"other";
    fs::create_directories(other);
    write_bytes(webview2_loader_path(other), "not the loader");
    auto entry = load_webview2_loader(loader_, licence_, other);
    ASSERT_TRUE(entry.ok()) << entry.error();
    EXPECT_EQ(read_bytes(webview2_loader_path(other)), loader_);
}

TEST_F(WebView2Loader, DifferentFileThatCannotBeReplacedIsNeverLoaded) {
    fs::create_directories(folder_);
    const fs::path path = webview2_loader_path(folder_);
    std::vector<std::uint8_t> changed = loader_;
    changed[changed.size() / 2] ^= 0xff;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(changed.data()),
               static_cast<std::streamsize>(changed.size()));
    // Another program holds the different file open, so it cannot be replaced.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    auto entry = load_webview2_loader(loader_, licence_, folder_);
    CloseHandle(held);
    EXPECT_FALSE(entry.ok());
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

} // namespace
