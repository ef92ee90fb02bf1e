/*
 * Moves the user to a program, either by bringing one of its windows to the front or by starting
 * it through the shell. switch_to_target scans for the target, chooses a window from the result
 * and passes its handle to bring_to_front; switch_error can turn the outcome into text.
 * start_target does no scan and leaves it to the caller to decide when a start is wanted.
 */
#include "win/window_switch.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

#include <windows.h>

#include <shellapi.h>

#include "core/program_key_rules.hpp"
#include "core/shell_result.hpp"
#include "core/utf16.hpp"
#include "win/file_system.hpp"
#include "win/open_windows.hpp"
#include "win/program_keys.hpp"

namespace {

SwitchOutcome bring_to_front(HWND hwnd) {
    if (IsIconic(hwnd) != 0) {
        // The asynchronous call does not wait for the window's own thread, so a program that hangs
        // cannot hold up the switch.
        ShowWindowAsync(hwnd, SW_RESTORE);
    }
    // A window disabled by a modal dialog is reached through its dialog.
    const HWND popup = GetLastActivePopup(hwnd);
    HWND target = hwnd;
    if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED) != 0 && IsWindowVisible(popup) != 0) {
        target = popup;
    }
    // SetForegroundWindow may report failure although the target is already in front, so the
    // second test counts that as switched.
    if (SetForegroundWindow(target) != 0 || GetForegroundWindow() == target) {
        return SwitchOutcome::switched;
    }
    return SwitchOutcome::switch_failed;
}

bool wants_new_window_parameter(const std::string& path) {
    const auto key = target_program_key(path);
    // The leading backslash makes the whole file name match: c:\tools\code.exe qualifies,
    // c:\tools\mycode.exe does not.
    return key && (key->ends_with("\\code.exe") || key->ends_with("\\code - insiders.exe"));
}

} // namespace

SwitchOutcome switch_to_target(const std::string& target,
                               const std::optional<std::string>& selected) {
    OpenWindowMap windows = windows_of_targets({target});
    const auto found = windows.find(target);
    const std::vector<OpenWindow> list =
        found == windows.end() ? std::vector<OpenWindow>{} : std::move(found->second);
    if (selected && *selected != "background") {
        for (const OpenWindow& window : list) {
            if (window.id == *selected) {
                return bring_to_front(window.hwnd);
            }
        }
        // A picked id gets no substitute: another window of the same program is not activated in
        // its place.
        return SwitchOutcome::closed;
    }
    // A background entry at the head of the list gives `no_window`, the same as an empty list.
    if (!list.empty() && !list.front().background) {
        return bring_to_front(list.front().hwnd);
    }
    return SwitchOutcome::no_window;
}

std::optional<std::string> switch_error(SwitchOutcome outcome) {
    switch (outcome) {
    case SwitchOutcome::closed:
        return "@closed";
    case SwitchOutcome::switch_failed:
        return "@switchError";
    case SwitchOutcome::switched:
    case SwitchOutcome::no_window:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> start_target(const std::string& path, bool new_window) {
    // No Windows path holds a quote or a NUL, but the shell would end the file name there and read
    // the rest as arguments: such a text names no file.
    if (path.find_first_of(std::string_view("\"\0", 2)) != std::string::npos) {
        return "@openError: " + std::to_string(SE_ERR_FNF);
    }
    const bool new_window_parameter = new_window && wants_new_window_parameter(path);
    std::optional<std::wstring> folder;
    if (const auto parent = parent_folder(path); parent && is_existing_folder(*parent)) {
        folder = utf8_to_wide(*parent);
    }
    const std::wstring file = utf8_to_wide(path);
    const HINSTANCE result = ShellExecuteW(nullptr, nullptr, file.c_str(),
                                           new_window_parameter ? L"--new-window" : nullptr,
                                           folder ? folder->c_str() : nullptr, SW_SHOWNORMAL);
    // ShellExecuteW returns a number in the form of a handle; values above 32 mean success.
    return shell_open_error(reinterpret_cast<std::intptr_t>(result));
}
