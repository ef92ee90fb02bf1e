/*
 * Puts icons into the notification area and turns the shell's messages about them into callbacks.
 * Each icon has a hidden window whose user data points to the icon's TrayIconState; the shell
 * posts mouse messages to that window, and its procedure reports them and opens the menu. The
 * application's table and the returned TrayIcon share the state, whose destructor takes the icon
 * away. Window messages, and with them the callbacks, run on the thread that built the icon.
 */
#include <atomic>

#include <windows.h>

#include <shellapi.h>

#include "core/broken_invariant.hpp"
#include "core/utf16.hpp"
#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/tray_builder.hpp"
#include "shell/tray_state.hpp"
#include "shell/win_error.hpp"
#include "shell/window_class.hpp"
#include "shell/window_icon.hpp"

namespace {

// The message the shell posts for the icon, taken from the WM_APP range that the system leaves to
// applications.
constexpr UINT WM_TRAY_NOTIFY = WM_APP + 2;
constexpr wchar_t TRAY_WINDOW_CLASS[] = L"TessarinTrayIcon";
std::atomic<UINT> next_uid{1};

// The shell broadcasts this message when it has made its taskbar anew. Its number is given out by
// name at run time, so it cannot be a constant; the static asks for it once.
UINT taskbar_created_message() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

NOTIFYICONDATAW notify_data(const TrayIconState& tray) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray.window.get();
    data.uID = tray.uid;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    data.hIcon = tray.icon.get();
    const std::wstring tip = utf8_to_wide(tray.tooltip);
    // Of the field's 128 units the last is kept for the terminator. A text of 130 units is cut to
    // 127, and to 126 when the unit at index 126 is the first half of a pair.
    std::size_t length = std::min(tip.size(), std::size(data.szTip) - 1);
    // A tooltip cut short must not end in half a surrogate pair.
    if (length < tip.size() && length > 0 && tip[length - 1] >= 0xD800 && tip[length - 1] <= 0xDBFF)
        --length;
    tip.copy(data.szTip, length);
    data.szTip[length] = L'\0';
    return data;
}

void show_menu(TrayIconState& tray) {
    if (!tray.menu)
        return;
    HWND window = tray.window.get();
    POINT pointer{};
    GetCursorPos(&pointer);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    const auto& menu = *tray.menu->state();
    // TPM_RETURNCMD makes the call wait until the menu closes and return the chosen command id, or
    // 0 when the menu was dismissed. TPM_NONOTIFY keeps the menu's notification messages from the
    // window.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(menu.menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, pointer.x,
                         pointer.y, window, nullptr));
    // A message that does nothing, the usual partner of SetForegroundWindow for tray menus:
    // without it the next menu may vanish as soon as it opens.
    PostMessageW(window, WM_NULL, 0, 0);
    if (chosen == 0 || !tray.on_menu_event)
        return;
    for (const MenuItem& item : menu.items)
        if (item.state()->command == chosen)
            tray.on_menu_event(*tray.app, MenuEvent{item.id()});
}

void report(TrayIconState& tray, TrayEventKind kind, MouseButton button, ButtonState state) {
    if (tray.on_tray_icon_event)
        tray.on_tray_icon_event(*tray.app, TrayIconEvent{kind, button, state});
}

// What each button message of the icon reports.
struct ButtonReport {
    UINT message;
    TrayEventKind kind;
    MouseButton button;
    ButtonState state;
};

// Windows sends a double click as down, up, double click, up. For the left button that reports
// click down, click up, double_click and once more click up.
constexpr ButtonReport BUTTON_REPORTS[] = {
    {WM_LBUTTONDOWN, TrayEventKind::click, MouseButton::left, ButtonState::down},
    {WM_LBUTTONUP, TrayEventKind::click, MouseButton::left, ButtonState::up},
    {WM_LBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::left, ButtonState::up},
    {WM_RBUTTONDOWN, TrayEventKind::click, MouseButton::right, ButtonState::down},
    {WM_RBUTTONUP, TrayEventKind::click, MouseButton::right, ButtonState::up},
    {WM_RBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::right, ButtonState::up},
    {WM_MBUTTONDOWN, TrayEventKind::click, MouseButton::middle, ButtonState::down},
    {WM_MBUTTONUP, TrayEventKind::click, MouseButton::middle, ButtonState::up},
    {WM_MBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::middle, ButtonState::up},
};

void handle_notification(TrayIconState& tray, UINT mouse_message) {
    if (mouse_message == WM_MOUSEMOVE) {
        report(tray, tray.pointer_over ? TrayEventKind::move : TrayEventKind::enter,
               MouseButton::left, ButtonState::up);
        tray.pointer_over = true;
        return;
    }
    for (const ButtonReport& each : BUTTON_REPORTS)
        if (each.message == mouse_message)
            report(tray, each.kind, each.button, each.state);
    // The menu opens once the release has been reported.
    if (mouse_message == WM_RBUTTONUP || (mouse_message == WM_LBUTTONUP && tray.menu_on_left_click))
        show_menu(tray);
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null while CreateWindowExW is still running and once the state's destructor has cleared it;
    // messages then get the default handling.
    auto* tray = reinterpret_cast<TrayIconState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (tray) {
        // An exception must not unwind into the Windows code that called this procedure, so it is
        // stopped here.
        try {
            if (message == WM_TRAY_NOTIFY) {
                // The low word holds the mouse message. The uid in wparam is not needed, because
                // each window serves one icon.
                handle_notification(*tray, LOWORD(lparam));
                return 0;
            }
            if (message == taskbar_created_message()) {
                // The shell restarted and forgot every icon.
                NOTIFYICONDATAW data = notify_data(*tray);
                Shell_NotifyIconW(NIM_ADD, &data);
                return 0;
            }
        } catch (...) {
            broken_invariant("tray window procedure: " + current_exception_text());
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

// The shell knows the icon by window and uid, so it is removed here, while the window still
// exists; the members are destroyed after this body. Clearing the pointer keeps the messages that
// DestroyWindow sends from reaching a state that is partly gone.
TrayIconState::~TrayIconState() {
    if (window.get()) {
        NOTIFYICONDATAW data = notify_data(*this);
        Shell_NotifyIconW(NIM_DELETE, &data);
        SetWindowLongPtrW(window.get(), GWLP_USERDATA, 0);
    }
}

const std::string& TrayIcon::id() const {
    return state_->id;
}

Status TrayIcon::set_tooltip(std::string tooltip) {
    TrayIconState& tray = *state_;
    tray.tooltip = std::move(tooltip);
    NOTIFYICONDATAW data = notify_data(tray);
    // Marks only the tooltip as valid, so the icon and its callback message stay as they are. The
    // text was stored first, so even after a failure it is what a restarted shell is given.
    data.uFlags = NIF_TIP;
    if (!Shell_NotifyIconW(NIM_MODIFY, &data))
        return Error{"Shell_NotifyIconW failed to set the tooltip of tray icon \"" + tray.id +
                     "\""};
    return success();
}

Result<TrayIcon> build_tray_icon(App& app, TrayIconBuilder builder) {
    AppCore& core = app.core();
    // The id is the key in the application's table, so a duplicate is refused before a window or
    // an icon is made.
    if (core.trays.contains(builder.id))
        return Error{"a tray icon with id \"" + builder.id + "\" already exists"};
    if (Status registered = register_window_class(TRAY_WINDOW_CLASS, tray_window_proc); !registered)
        return Error{registered.error()};
    taskbar_created_message();

    auto tray = std::make_shared<TrayIconState>();
    tray->app = &app;
    tray->id = builder.id;
    tray->uid = next_uid++;
    tray->tooltip = std::move(builder.tooltip);
    tray->menu = std::move(builder.menu);
    tray->menu_on_left_click = builder.menu_on_left_click;
    tray->on_menu_event = std::move(builder.on_menu_event);
    tray->on_tray_icon_event = std::move(builder.on_tray_icon_event);
    if (builder.icon) {
        tray->icon = icon_from_rgba(*builder.icon);
        if (!tray->icon.get())
            return last_error("CreateIconIndirect");
    }
    // A top-level window although it stays hidden: a message-only window would not receive the
    // TaskbarCreated broadcast.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, TRAY_WINDOW_CLASS, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return last_error("CreateWindowExW");
    tray->window.reset(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray.get()));
    NOTIFYICONDATAW data = notify_data(*tray);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return Error{"Shell_NotifyIconW failed to add tray icon \"" + tray->id + "\""};
    }
    // The table and the returned copy now hold the state, and the raw pointer in the window stays
    // valid as long as one of them does.
    TrayIcon icon(std::move(tray));
    core.trays.emplace(icon.id(), icon);
    return icon;
}
