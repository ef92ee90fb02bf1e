#pragma once

#include <optional>
#include <string>

#include <windows.h>

#include <shlobj.h>

#include "core/utf16.hpp"

// The current user's path of a known folder; none when the shell has none. Header-only, so that
// every layer over Win32 looks known folders up through it.
inline std::optional<std::wstring> known_folder(const GUID& folder_id) {
    wchar_t* path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(folder_id, 0, nullptr, &path);
    std::optional<std::wstring> found;
    if (SUCCEEDED(result) && path != nullptr)
        found = std::wstring(path);
    CoTaskMemFree(path);
    return found;
}

// The path as UTF-8; none also when its text is not valid UTF-16.
inline std::optional<std::string> known_folder_path(const GUID& folder_id) {
    const auto path = known_folder(folder_id);
    if (!path)
        return std::nullopt;
    return wide_to_string_strict(*path);
}
