/*
 * Shows, hides and toggles the main window in answer to tray, close and page events. These go
 * through show_main_window and hide_main_window, so a show from here also tells the page. Closing
 * only hides the window; the tray menu's "quit" is what exits.
 */
#include "app/main_window.hpp"

#include "app/tray_labels.hpp"
#include "core/command_args.hpp"
#include "shell/app.hpp"
#include "shell/webview_window.hpp"

void show_main_window(WebviewWindow& window) {
    (void)window.show();
    (void)window.set_focus();
    window.app().emit("shown", "null");
}

void hide_main_window(WebviewWindow& window) {
    (void)window.hide();
}

void toggle_main_window(App& app) {
    WebviewWindow* window = app.webview_window("main");
    if (!window)
        return;
    // A failed visibility query counts as hidden, so the toggle then shows the window.
    const auto visible = window->is_visible();
    if (visible.ok() && visible.value())
        hide_main_window(*window);
    else
        show_main_window(*window);
}

void hide_on_close(WebviewWindow& window, WindowEvent& event) {
    if (event.kind != WindowEventKind::close_requested)
        return;
    event.prevent_close();
    hide_main_window(window);
}

void on_tray_menu_event(App& app, const MenuEvent& event) {
    if (event.id == "quit") {
        app.exit(0);
    } else if (event.id == "show") {
        if (WebviewWindow* window = app.webview_window("main"))
            show_main_window(*window);
    }
}

void on_tray_icon_event(App& app, const TrayIconEvent& event) {
    // Acting on the release alone gives one toggle per click; press and release together would
    // toggle twice.
    if (event.kind == TrayEventKind::click && event.button == MouseButton::left &&
        event.state == ButtonState::up)
        toggle_main_window(app);
}

Answer dismiss(WebviewWindow& window) {
    hide_main_window(window);
    return answer_null();
}

Answer update_tray(App& app, const UpdateTrayArgs& args) {
    TrayLabels& labels = app.state<TrayLabels>();
    // Stops at the first failure and keeps earlier changes: if the quit text fails, the show text
    // is already new.
    if (Status set = labels.show_item.set_text(args.show); !set)
        return answer_error(set.error());
    if (Status set = labels.quit_item.set_text(args.quit); !set)
        return answer_error(set.error());
    // An absent tray icon is no error.
    if (auto tray = app.tray_by_id("launcher"))
        if (Status set = tray->set_tooltip(args.tooltip); !set)
            return answer_error(set.error());
    return answer_null();
}
