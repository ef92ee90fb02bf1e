/*
 * Reads, writes and deletes the per-user Run value that starts this executable at logon. Writing
 * and checking share one line format, so an entry written here is recognised when read back. The
 * setter first asks whether the entry is in force and changes the registry only when the answer
 * differs from the request.
 */
#include "win/startup_entry.hpp"

#include <vector>

#include <windows.h>

#include "win/executable_path.hpp"

namespace {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* VALUE_NAME = L"Tessarin";
constexpr DWORD READ_BUFFER_BYTES = 65536;

// Code 5 gives "@startupError: 5".
std::string startup_error(LSTATUS code) {
    return "@startupError: " + std::to_string(static_cast<DWORD>(code));
}

// Begins with the quote that closes the path, so the writer adds only the opening one.
constexpr std::wstring_view LINE_TAIL = L"\" --background";

// The path with its 8.3 short names expanded; unchanged when the system cannot expand it (for
// example when nothing exists there).
std::wstring long_form(const std::wstring& path) {
    std::wstring expanded(path.size() + 1, L'\0');
    for (;;) {
        const DWORD length =
            GetLongPathNameW(path.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (length == 0)
            return path;
        // On success the returned length leaves out the NUL; when the buffer is too small it is
        // the size needed, NUL included. A 10-unit path whose long form has 20 units starts with
        // 11, is told 21, and succeeds on the second turn with 20.
        if (length < expanded.size()) {
            expanded.resize(length);
            return expanded;
        }
        expanded.resize(length);
    }
}

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether two paths name one file as Windows compares paths: letter case ignored, short names in
// their long form.
bool same_path(const std::wstring& a, const std::wstring& b) {
    // The plain comparison goes first, so the file system is asked only when the texts differ.
    return equal_ignoring_case(a, b) || equal_ignoring_case(long_form(a), long_form(b));
}

// Whether the value's units (its terminating NUL included) are the startup line of `exe_path`,
// the path written in any form that names the same file.
bool starts_executable(std::wstring_view data, const std::wstring& exe_path) {
    if (data.empty() || data.back() != L'\0')
        return false;
    data.remove_suffix(1);
    // The tail has 14 units, so a line needs at least 15 for its opening quote to be distinct from
    // the closing one. A line of 20 units leaves a path of 5.
    if (data.size() <= LINE_TAIL.size() || data.front() != L'"' || !data.ends_with(LINE_TAIL))
        return false;
    const std::wstring_view path = data.substr(1, data.size() - 1 - LINE_TAIL.size());
    return same_path(std::wstring(path), exe_path);
}

} // namespace

std::wstring startup_line_for(std::wstring_view exe_path) {
    std::wstring line;
    line.reserve(exe_path.size() + 17);
    line += L'"';
    line += exe_path;
    line += LINE_TAIL;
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
    // The flag rejects values of other types and guarantees a terminating NUL. `size` goes in as
    // bytes of room and comes back as bytes of data, NUL included.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, RRF_RT_REG_SZ,
                                        nullptr, buffer.data(), &size);
    // A missing key or value means the entry is off, not an error.
    if (status == ERROR_FILE_NOT_FOUND)
        return false;
    if (status != ERROR_SUCCESS)
        return startup_error(status);
    auto path = executable_path();
    if (auto* error = std::get_if<std::string>(&path))
        return std::move(*error);
    return starts_executable(std::wstring_view(buffer.data(), size / sizeof(wchar_t)),
                             std::get<std::wstring>(path));
}

std::optional<std::string> set_startup_entry(bool enabled) {
    auto current = startup_entry_enabled();
    if (auto* error = std::get_if<std::string>(&current))
        return std::move(*error);
    // An entry naming another executable reads as false, so turning off leaves it in place while
    // turning on overwrites it.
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
