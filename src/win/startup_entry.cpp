#include "win/startup_entry.hpp"

#include <vector>

#include <windows.h>

#include "win/error_text.hpp"

namespace {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* VALUE_NAME = L"Tessarin";
constexpr DWORD READ_BUFFER_BYTES = 65536;

std::string startup_error(LSTATUS code) {
    return "@startupError: " + std::to_string(static_cast<DWORD>(code));
}

// The full path of the running executable, or the error's description.
std::variant<std::wstring, std::string> executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0)
            return windows_error_text(GetLastError());
        if (length < size) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

std::wstring startup_line_for(std::wstring_view exe_path) {
    std::wstring line;
    line.reserve(exe_path.size() + 17);
    line += L'"';
    line += exe_path;
    line += L"\" --background";
    line += L'\0';
    return line;
}

std::variant<std::wstring, std::string> startup_command_line() {
    auto path = executable_path();
    if (auto* error = std::get_if<std::string>(&path))
        return std::move(*error);
    return startup_line_for(std::get<std::wstring>(path));
}

std::variant<bool, std::string> startup_entry_enabled() {
    std::vector<wchar_t> buffer(READ_BUFFER_BYTES / sizeof(wchar_t), L'\0');
    DWORD size = READ_BUFFER_BYTES;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, RRF_RT_REG_SZ,
                                        nullptr, buffer.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return false;
    if (status != ERROR_SUCCESS)
        return startup_error(status);
    auto line = startup_command_line();
    if (auto* error = std::get_if<std::string>(&line))
        return std::move(*error);
    const std::wstring& expected = std::get<std::wstring>(line);
    const std::size_t units = size / sizeof(wchar_t);
    return units == expected.size() && std::wstring_view(buffer.data(), units) == expected;
}

std::optional<std::string> set_startup_entry(bool enabled) {
    auto current = startup_entry_enabled();
    if (auto* error = std::get_if<std::string>(&current))
        return std::move(*error);
    if (std::get<bool>(current) == enabled)
        return std::nullopt;
    LSTATUS status = ERROR_SUCCESS;
    if (enabled) {
        auto line = startup_command_line();
        if (auto* error = std::get_if<std::string>(&line))
            return std::move(*error);
        const std::wstring& data = std::get<std::wstring>(line);
        status = RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, REG_SZ, data.data(),
                                 static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    } else {
        status = RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME);
    }
    if (status != ERROR_SUCCESS)
        return startup_error(status);
    return std::nullopt;
}
