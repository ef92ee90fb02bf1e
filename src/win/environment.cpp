/*
 * Reads an environment variable as UTF-8, growing the buffer until the value fits.
 */
#include "win/environment.hpp"

#include <vector>

#include <windows.h>

#include "core/utf16.hpp"

std::optional<std::string> environment_variable(const wchar_t* name) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // An empty value also returns length 0; clearing the error first keeps a stale code from
        // making it look unset.
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < buffer.size()) {
            return wide_to_string_strict(std::wstring_view(buffer.data(), length));
        }
        // A short buffer returns the size with terminator: 300 units give 301, and the retry
        // returns 300.
        buffer.resize(length);
    }
}
