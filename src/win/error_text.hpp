#pragma once

#include <string>
#include <string_view>

#include <windows.h>

#include "core/utf16.hpp"

// "MESSAGE (os error CODE)": the system's description of a Win32 error code, without its trailing
// line break; "Unknown error" stands for the message when the system has none. Header-only, so
// that every layer over Win32 takes its error texts from here.
inline std::string os_error_description(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring_view message(buffer ? buffer : L"", buffer ? length : 0);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'\t'))
        message.remove_suffix(1);
    std::string text = wide_to_string(message);
    if (buffer)
        LocalFree(buffer);
    if (text.empty())
        text = "Unknown error";
    return text + " (os error " + std::to_string(code) + ")";
}
