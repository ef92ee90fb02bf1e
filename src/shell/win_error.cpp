#include "shell/win_error.hpp"

#include "core/utf16.hpp"

std::string error_text(const char* operation, DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message(buffer ? buffer : L"", length);
    LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    std::string text = std::string(operation) + " failed: ";
    if (!message.empty())
        text += wide_to_string(message) + " ";
    return text + "(os error " + std::to_string(code) + ")";
}

Error last_error(const char* operation) {
    return Error{error_text(operation, GetLastError())};
}
