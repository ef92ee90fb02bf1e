/*
 * Builds the proposal list by running four steps in a fixed order over one shared vector. The
 * browser and Windows tools steps are here, along with the drive test and excluded roots that
 * other steps use. The order matters: the usage step reads the list so far to skip programs
 * already proposed.
 */
#include "win/suggestions.hpp"

#include <array>

#include <windows.h>

#include "core/suggestion_filters.hpp"
#include "core/unicode_lower.hpp"
#include "core/utf16.hpp"
#include "win/com_apartment.hpp"
#include "win/environment.hpp"
#include "win/file_description.hpp"
#include "win/file_system.hpp"
#include "win/https_association.hpp"
#include "win/suggestion_steps.hpp"

namespace {

// Recent folders that lie under the value of one of these variables are not proposed.
constexpr std::array<const wchar_t*, 8> ROOT_VARIABLES = {
    L"TEMP",        L"TMP",          L"WINDIR",  L"ProgramFiles", L"ProgramFiles(x86)",
    L"ProgramData", L"LOCALAPPDATA", L"APPDATA",
};

struct WindowsTool {
    const char* name;
    const wchar_t* relative_path;
};

constexpr std::array<WindowsTool, 3> WINDOWS_TOOLS = {{
    {"@explorer", L"explorer.exe"},
    {"@notepad", L"System32\\notepad.exe"},
    {"@calculator", L"System32\\calc.exe"},
}};

std::int64_t now_as_filetime() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
}

} // namespace

bool is_on_fixed_drive(std::string_view path) {
    if (!has_drive_root_form(path))
        return false;
    // GetDriveTypeW wants a root with its trailing backslash, so "D:\Games\a.exe" is asked about
    // as "D:\".
    const wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_FIXED;
}

void append_default_browser(std::vector<Suggestion>& list) {
    const auto executable = https_open_executable();
    if (!executable)
        return;
    const auto path = wide_to_string_strict(*executable);
    // The drive test precedes the file lookup, so a path on a network drive is dropped without a
    // look at that drive.
    if (!path || !is_on_fixed_drive(*path) || !ends_with_ascii_ci(*path, ".exe") ||
        !is_existing_file(*path))
        return;
    list.push_back({0, file_description(*path).value_or("@browser"), *path});
}

void append_windows_tools(std::vector<Suggestion>& list) {
    const auto windir = environment_units(L"WINDIR");
    if (!windir)
        return;
    // "C:\Windows" needs a separator before the tool's path, while "C:\" already has one.
    const bool ends_with_separator =
        !windir->empty() && (windir->back() == L'\\' || windir->back() == L'/');
    for (const WindowsTool& tool : WINDOWS_TOOLS) {
        const std::wstring path =
            *windir + (ends_with_separator ? L"" : L"\\") + tool.relative_path;
        if (is_existing_file(path))
            list.push_back({0, tool.name, wide_to_string(path)});
    }
}

std::vector<std::string> excluded_folder_roots() {
    std::vector<std::string> roots;
    for (const wchar_t* variable : ROOT_VARIABLES) {
        if (auto value = environment_variable(variable))
            roots.push_back(unicode_lower(*value));
    }
    return roots;
}

std::vector<Suggestion> collect_suggestions() {
    // Taken once, so the usage and folder steps judge by the same span.
    const TimeWindow window = suggestion_window(now_as_filetime());
    // Stays entered until the function returns, because the folder step resolves shortcuts on this
    // thread.
    const ComApartment apartment;
    std::vector<Suggestion> list;
    append_default_browser(list);
    append_windows_tools(list);
    append_usage_programs(list, window);
    append_recent_folders(list, window);
    return list;
}
