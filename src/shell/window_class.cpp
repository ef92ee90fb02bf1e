/*
 * Registers a window class that sets little beyond its procedure and name.
 */
#include "shell/window_class.hpp"

#include "shell/win_error.hpp"

Status register_window_class(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = name;
    // An existing class keeps its first procedure; the one given is not installed.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return last_error("RegisterClassExW");
    return success();
}
