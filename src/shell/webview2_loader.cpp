/*
 * Puts the WebView2 loader carried by the program on disk, checks its bytes and hands out its two
 * entry points. The load function first compares the file already in the folder; a missing or
 * different one is written under a temporary name, moved into place, reopened and compared again
 * before the load. The handle taken for the comparison stays open until the function returns,
 * which ties the check to the load. Embedded resources are looked up separately, by id.
 */
#include "shell/webview2_loader.hpp"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "shell/win_error.hpp"
#include "win/unique_handle.hpp"

namespace {

// The whole content of an open file.
std::optional<std::vector<std::uint8_t>> read_all(HANDLE file) {
    LARGE_INTEGER size{};
    // A file of exactly 64 MiB is still read; the cap also keeps the size within the DWORD that
    // ReadFile takes.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 64 * 1024 * 1024)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips the read and yields an empty vector; a short read counts as a failure.
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size()))
        return std::nullopt;
    return bytes;
}

// The file opened for reading while nobody may change, rename or remove it.
UniqueHandle open_held(const std::filesystem::path& path) {
    return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Whether the open file holds exactly `bytes`.
bool holds(HANDLE file, std::span<const std::uint8_t> bytes) {
    const auto content = read_all(file);
    // An unreadable file counts as different, so load_webview2_loader first tries to replace it.
    return content && std::ranges::equal(*content, bytes);
}

// Writes next to the target, then moves it into place, so that no half-written file is ever
// found under the target's name.
Status write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::path partial = path;
    // += appends to the file name itself, so the partial file lies in the target's folder and the
    // move is a plain rename.
    partial += L".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the stream, so the test below also sees a late write error, and frees
        // the file for the move.
        out.close();
        if (!out)
            return Error{"cannot write " + partial.string()};
    }
    if (!MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Read before DeleteFileW, which may overwrite the thread's last error.
        const DWORD code = GetLastError();
        DeleteFileW(partial.c_str());
        return Error{error_text("MoveFileExW", code)};
    }
    return success();
}

} // namespace

std::filesystem::path webview2_loader_path(const std::filesystem::path& folder) {
    return folder / (std::wstring(L"WebView2Loader-") + TESSARIN_WEBVIEW2_LOADER_VERSION + L".dll");
}

std::filesystem::path webview2_licence_path(const std::filesystem::path& folder) {
    return folder /
           (std::wstring(L"WebView2Loader-") + TESSARIN_WEBVIEW2_LOADER_VERSION + L".LICENSE.txt");
}

Result<WebView2Entry> load_webview2_loader(std::span<const std::uint8_t> loader,
                                           std::span<const std::uint8_t> licence,
                                           const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Error{"cannot create " + folder.string() + ": " + error.message()};
    const auto path = webview2_loader_path(folder);
    // Held from the check to the load, so that the file loaded is the one checked.
    UniqueHandle held = open_held(path);
    if (!held || !holds(held.get(), loader)) {
        // The handle shares reading only; left open, it would block replacing the file.
        held.reset();
        if (Status written = write_file(path, loader); !written)
            return Error{written.error()};
        held = open_held(path);
        if (!held)
            return last_error("CreateFileW");
        // Another process may have changed the file between the move and this new handle.
        if (!holds(held.get(), loader))
            return Error{"the loader at " + path.string() + " is not the one this program carries"};
    }
    const auto licence_path = webview2_licence_path(folder);
    // An existing notice is not compared, and a failed write does not stop the load.
    if (!std::filesystem::exists(licence_path, error))
        (void)write_file(licence_path, licence);

    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, 0);
    if (!module)
        return last_error("LoadLibraryExW");
    WebView2Entry entry;
    entry.browser_version =
        reinterpret_cast<decltype(entry.browser_version)>(reinterpret_cast<void*>(
            GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
    entry.create_environment =
        reinterpret_cast<decltype(entry.create_environment)>(reinterpret_cast<void*>(
            GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!entry.browser_version || !entry.create_environment)
        return Error{"the loader lacks its entry points"};
    return entry;
}

std::optional<std::span<const std::uint8_t>> executable_resource(int id) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
    if (!found)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(self, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return std::nullopt;
    // The view points into the loaded executable, so it stays valid for the process and nothing is
    // freed.
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data),
                                         SizeofResource(self, found));
}
