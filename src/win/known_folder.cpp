/*
 * Looks up a known folder's path and returns it as UTF-8.
 */
#include "win/known_folder.hpp"

#include <shlobj.h>

#include "core/utf16.hpp"

std::optional<std::string> known_folder_path(const GUID& folder_id) {
    wchar_t* path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(folder_id, 0, nullptr, &path);
    std::optional<std::string> text;
    if (SUCCEEDED(result) && path != nullptr)
        text = wide_to_string_strict(std::wstring_view(path));
    // The buffer must be freed even after a failed call; null is ignored.
    CoTaskMemFree(path);
    return text;
}
