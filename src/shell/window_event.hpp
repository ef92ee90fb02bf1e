#pragma once

// An event of a window that the application's window-event handler sees. A close request can
// be cancelled by the handler; then the window stays.
enum class WindowEventKind { close_requested, destroyed, focused, blurred };

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::close_requested;
    bool close_prevented = false;

    void prevent_close() { close_prevented = true; }
};
