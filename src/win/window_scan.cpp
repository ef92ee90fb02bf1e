#include "win/window_scan.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <dwmapi.h>

#include "core/console_shell.hpp"
#include "core/program_key_rules.hpp"
#include "core/recent_windows_list.hpp"
#include "core/unicode_lower.hpp"
#include "core/utf16.hpp"
#include "win/environment.hpp"
#include "win/file_system.hpp"
#include "win/unique_handle.hpp"

namespace {

constexpr int title_buffer_units = 1024;
constexpr int class_buffer_units = 128;
constexpr DWORD image_path_units = 32768;

bool has_all(LONG_PTR bits, LONG_PTR mask) {
    return (bits & mask) == mask;
}

// An invisible window stands for a running program only when it looks like a main window:
// caption, system menu, a frame or box, and no owner.
bool invisible_window_qualifies(HWND hwnd, LONG style) {
    if (!has_all(style, WS_CAPTION) || !has_all(style, WS_SYSMENU) ||
        (style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0) {
        return false;
    }
    return GetWindow(hwnd, GW_OWNER) == nullptr;
}

// `unowned` says that the owner has already been read as none, which spares asking again.
bool is_activatable_app_window(HWND hwnd, bool unowned) {
    const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
    if ((ex & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)) != 0) {
        return false;
    }
    return unowned || (ex & WS_EX_APPWINDOW) != 0 || GetWindow(hwnd, GW_OWNER) == nullptr;
}

bool is_cloaked(HWND hwnd) {
    DWORD cloaked = 0;
    DwmGetWindowAttribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof(cloaked));
    return cloaked != 0;
}

std::string_view last_key_component(std::string_view key) {
    const auto slash = key.rfind('\\');
    return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

bool excluded_from_background(std::string_view key) {
    constexpr std::array<std::string_view, 5> names{"conhost.exe", "explorer.exe",
                                                    "openconsole.exe", "windowsterminal.exe",
                                                    "applicationframehost.exe"};
    const std::string_view name = last_key_component(key);
    for (const auto excluded : names) {
        if (name == excluded) {
            return true;
        }
    }
    return false;
}

bool is_frame_host_key(std::string_view key) {
    return key.ends_with("\\applicationframehost.exe");
}

// True when no window of a program with this key can change the scan, whatever the window is
// like, so its windows are dropped before anything is asked about them. Console hosts and frame
// hosts are never dropped here: their windows may stand for a shell or a content process.
bool program_adds_nothing(const WindowScan& scan, const std::string& key) {
    if (is_console_host_key(key) || is_frame_host_key(key)) {
        return false;
    }
    if (!scan.visible_programs) {
        return !scan.windows_by_key.contains(key);
    }
    // A program already listed as visible gains nothing from more windows; a background entry
    // for it would be dropped at the end.
    return !key.ends_with(".exe") || scan.visible_programs->contains(key);
}

// The key rules for an invisible window, which need no call about the window itself.
bool invisible_window_may_count(const WindowScan& scan, const std::string& key) {
    if (!scan.visible_programs && !scan.windows_by_key.contains(key)) {
        return false;
    }
    return key.ends_with(".exe") && !excluded_from_background(key);
}

void collect_visible_window(WindowScan& scan, HWND hwnd, DWORD pid, const ScanProcess& process,
                            LONG style, std::wstring_view title_units) {
    const ScanProcess* program = &process;
    if (is_frame_host_key(program->key)) {
        DWORD child = 0;
        EnumChildWindows(hwnd, find_core_window_process, reinterpret_cast<LPARAM>(&child));
        if (child == 0 || child == pid) {
            return;
        }
        program = cached_process(scan, child);
        if (program == nullptr) {
            return;
        }
    }
    const std::string& key = program->key;
    const bool console = is_console_host_key(key);
    if (!scan.visible_programs && !console && !scan.windows_by_key.contains(key)) {
        return;
    }
    if (is_cloaked(hwnd)) {
        return;
    }
    if (key.ends_with("\\explorer.exe")) {
        const std::string class_name = window_class_name(hwnd);
        if (class_name != "CabinetWClass" && class_name != "ExploreWClass") {
            return;
        }
    }
    std::optional<std::string> shell;
    if (console) {
        const std::string class_name = window_class_name(hwnd);
        if (class_name == "ConsoleWindowClass" || class_name == "CASCADIA_HOSTING_WINDOW_CLASS") {
            shell = shell_exe_for_title(wide_to_string(title_units), scan.windir);
        }
    }
    if (scan.visible_programs) {
        if (shell) {
            scan.visible_programs->try_emplace(program_key_for(*shell, scan.windir), *shell);
        }
        if (key.ends_with(".exe") && !key.ends_with("\\conhost.exe") &&
            !key.ends_with("\\openconsole.exe")) {
            record_program_path(*scan.visible_programs, key, program->path);
        }
        return;
    }
    // IsIconic is the style's WS_MINIMIZE, already read.
    OpenWindow window{window_id(pid, reinterpret_cast<std::uintptr_t>(hwnd)),
                      wide_to_string(title_units), hwnd, (style & WS_MINIMIZE) != 0, false};
    if (shell) {
        const auto shell_list = scan.windows_by_key.find(program_key_for(*shell, scan.windir));
        if (shell_list != scan.windows_by_key.end()) {
            shell_list->second.push_back(clone_open_window(window));
        }
    }
    const auto list = scan.windows_by_key.find(key);
    if (list != scan.windows_by_key.end()) {
        list->second.push_back(std::move(window));
    }
}

// Every check is a pure test that skips the window, so they run cheapest and most rejecting
// first: the process (asked once per pass) and what its key rules out, then the window's own
// styles, owner and title, and only for windows still wanted the costlier reads. Each fact is
// asked once: under Wine every call about another process's window is a wineserver round trip.
void collect(WindowScan& scan, HWND hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == 0 || pid == scan.own_process_id) {
        return;
    }
    const ScanProcess* process = cached_process(scan, pid);
    if (process == nullptr || program_adds_nothing(scan, process->key)) {
        return;
    }
    // The parent of a top-level window is the desktop, which is always visible, so
    // IsWindowVisible comes down to the window's own WS_VISIBLE.
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    const bool visible = (style & WS_VISIBLE) != 0;
    if (!visible && (!invisible_window_may_count(scan, process->key) ||
                     !invisible_window_qualifies(hwnd, style))) {
        return;
    }
    if (!is_activatable_app_window(hwnd, !visible)) {
        return;
    }
    // The window is another process's, whose text GetWindowTextW reads as kept by the system,
    // the same text that GetWindowTextLengthW measures: nothing read is an empty title, and what
    // is read is the title, cut at 1,023 units.
    std::array<wchar_t, title_buffer_units> buffer{};
    if (GetWindowTextW(hwnd, buffer.data(), title_buffer_units) <= 0) {
        return;
    }
    if (visible) {
        collect_visible_window(scan, hwnd, pid, *process, style,
                               std::wstring_view(buffer.data(), buffer.size()));
    } else {
        record_program_path(scan.background_programs, process->key, process->path);
    }
}

} // namespace

void scan_top_level_windows(WindowScan& scan) {
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&scan));
    if (scan.failure) {
        std::rethrow_exception(std::exchange(scan.failure, nullptr));
    }
}

BOOL CALLBACK collect_window(HWND hwnd, LPARAM scan_address) {
    auto& scan = *reinterpret_cast<WindowScan*>(scan_address);
    try {
        collect(scan, hwnd);
    } catch (...) {
        // Nothing may unwind through EnumWindows: stop here and let the caller rethrow.
        scan.failure = std::current_exception();
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK find_core_window_process(HWND child, LPARAM out) {
    try {
        if (window_class_name(child) != "Windows.UI.Core.CoreWindow") {
            return TRUE;
        }
    } catch (...) {
        return TRUE;
    }
    auto& process_id = *reinterpret_cast<DWORD*>(out);
    GetWindowThreadProcessId(child, &process_id);
    return process_id == 0 ? TRUE : FALSE;
}

std::optional<std::string> cached_process_path(WindowScan& scan, DWORD process_id) {
    const ScanProcess* process = cached_process(scan, process_id);
    if (process == nullptr) {
        return std::nullopt;
    }
    return process->path;
}

const ScanProcess* cached_process(WindowScan& scan, DWORD process_id) {
    auto cached = scan.process_paths.find(process_id);
    if (cached == scan.process_paths.end()) {
        std::optional<ScanProcess> process;
        if (auto path = process_image_path(process_id)) {
            std::string key = program_key_for(*path, scan.windir);
            process = ScanProcess{*std::move(path), std::move(key)};
        }
        cached = scan.process_paths.emplace(process_id, std::move(process)).first;
    }
    return cached->second ? &*cached->second : nullptr;
}

void record_program_path(ProgramPaths& programs, const std::string& key, const std::string& path) {
    if (!programs.contains(key)) {
        programs.emplace(key, program_display_path(key, path));
    }
}

OpenWindow clone_open_window(const OpenWindow& window) {
    return {std::string(window.id), std::string(window.title), window.hwnd, window.minimized,
            window.background};
}

std::optional<std::string> process_image_path(DWORD process_id) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(image_path_units, L'\0');
    DWORD size = image_path_units;
    if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) {
        return std::nullopt;
    }
    return wide_to_string(std::wstring_view(buffer.data(), size));
}

std::string program_display_path(const std::string& key, const std::string& path) {
    if (unicode_lower(path) == key) {
        return path;
    }
    if (key.find("\\windowsapps\\") == std::string::npos && is_existing_file(key)) {
        return key;
    }
    return path;
}

std::optional<std::string> shell_exe_from_title(const std::string& title) {
    return shell_exe_for_title(title, environment_variable(L"WINDIR"));
}

std::string window_class_name(HWND hwnd) {
    std::array<wchar_t, class_buffer_units> buffer{};
    GetClassNameW(hwnd, buffer.data(), class_buffer_units);
    return wide_to_string(std::wstring_view(buffer.data(), buffer.size()));
}
