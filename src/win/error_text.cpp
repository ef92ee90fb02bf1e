/*
 * Turns a Win32 error code into the system's message, or into "error CODE" when the system has
 * none.
 */
#include "win/error_text.hpp"

#include "core/utf16.hpp"

std::string windows_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr)
        return "error " + std::to_string(code);
    // The view points into the system's buffer, so the text is converted before LocalFree.
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.remove_suffix(1);
    std::string out = wide_to_string(text);
    LocalFree(buffer);
    return out;
}
