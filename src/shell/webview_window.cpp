#include "shell/webview_window.hpp"

#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/page_host.hpp"
#include "shell/thread_stack.hpp"
#include "shell/win_error.hpp"
#include "shell/window_record.hpp"

namespace {

Status window_missing(const char* operation) {
    return Error{std::string(operation) + " failed: the window no longer exists"};
}

// Under Wine a hidden window's drawing surface (a bitmap of the window's size, shared with the
// X server: 8 MiB for a full-screen window) lives on in the window's cached device contexts
// until one is taken again. Taking them once lets it go; the next showing draws on a new one.
void release_hidden_surface(HWND window) {
    ReleaseDC(window, GetDC(window));
    ReleaseDC(window, GetWindowDC(window));
}

} // namespace

PageHost* WebviewWindow::page() const {
    auto found = app_.core().windows.find(label_);
    return found == app_.core().windows.end() ? nullptr : found->second->page.get();
}

Result<HWND> WebviewWindow::native_handle() const {
    if (!IsWindow(hwnd_))
        return Error{"the native window handle is not available"};
    return hwnd_;
}

Status WebviewWindow::show() {
    if (!IsWindow(hwnd_))
        return window_missing("ShowWindow");
    ShowWindow(hwnd_, SW_SHOW);
    if (PageHost* host = page())
        host->show();
    return success();
}

Status WebviewWindow::hide() {
    if (!IsWindow(hwnd_))
        return window_missing("ShowWindow");
    ShowWindow(hwnd_, SW_HIDE);
    release_hidden_surface(hwnd_);
    // Hidden, the launcher rests: its event loop waits for the next showing.
    release_unused_stack();
    if (PageHost* host = page())
        host->hide();
    return success();
}

Status WebviewWindow::set_focus() {
    if (!IsWindow(hwnd_))
        return window_missing("SetFocus");
    if (IsIconic(hwnd_))
        ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
    SetLastError(ERROR_SUCCESS);
    if (!SetFocus(hwnd_) && GetLastError() != ERROR_SUCCESS)
        return last_error("SetFocus");
    if (PageHost* host = page())
        host->focus();
    return success();
}

Result<bool> WebviewWindow::is_visible() const {
    if (!IsWindow(hwnd_))
        return Error{"IsWindowVisible failed: the window no longer exists"};
    return IsWindowVisible(hwnd_) != FALSE;
}
