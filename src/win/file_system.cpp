/*
 * Answers whether a path names a folder, a file or anything at all. The folder and file tests
 * share one status lookup that turns errors into "not found", while the general test opens the
 * path itself and so also recognises files locked by another program.
 */
#include "win/file_system.hpp"

#include <filesystem>
#include <system_error>

#include <windows.h>

#include "core/utf16.hpp"
#include "win/unique_handle.hpp"

namespace {

std::filesystem::file_status status_of(const std::wstring& path) {
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(path), error);
    return error ? std::filesystem::file_status(std::filesystem::file_type::not_found) : status;
}

} // namespace

bool is_existing_folder(const std::string& path) {
    return !path.empty() && std::filesystem::is_directory(status_of(utf8_to_wide(path)));
}

// Whatever exists and is not a folder counts as a file here, so a device passes too.
bool is_existing_file(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    const auto status = status_of(path);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool is_existing_file(const std::string& path) {
    return is_existing_file(utf8_to_wide(path));
}

bool is_existing_path(const std::string& path) {
    const std::wstring wide = utf8_to_wide(path);
    // Access 0 asks for no reading or writing, and the backup flag is what lets a folder be
    // opened.
    UniqueHandle file(CreateFileW(wide.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file)
        return true;
    if (GetLastError() != ERROR_SHARING_VIOLATION)
        return false;
    // A file held without sharing (such as the page file) still exists.
    WIN32_FIND_DATAW found;
    // The search reads the entry from the parent folder, without opening the locked file.
    const HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}
