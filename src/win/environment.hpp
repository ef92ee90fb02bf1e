#pragma once

#include <optional>
#include <string>

#include <windows.h>

#include "core/utf16.hpp"

// The value of an environment variable of this process, its units as they are; none when it is
// unset. Header-only, so that every layer over Win32 reads the environment through it.
inline std::optional<std::wstring> environment_units(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return std::nullopt;
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);
    }
}

// The value as UTF-8; none when it is unset or not valid Unicode.
inline std::optional<std::string> environment_variable(const wchar_t* name) {
    const auto units = environment_units(name);
    if (!units)
        return std::nullopt;
    return wide_to_string_strict(*units);
}
