/*
 * Asks the system for the running program's path, with a larger buffer each time the path is cut
 * off.
 */
#include "win/executable_path.hpp"

#include <windows.h>

#include "win/error_text.hpp"

std::variant<std::wstring, std::string> executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0)
            return os_error_description(GetLastError());
        // A truncated path returns the full buffer size, so only a smaller length is complete; 260
        // units grow to 520, then 1,040.
        if (length < size) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}
