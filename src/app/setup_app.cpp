/*
 * Brings the application up in a fixed order: the shared hot key state, the main webview window,
 * the foreground hook and raw input subclass, then the tray icon. A step whose failure is checked
 * returns its error at once, so the later ones do not run and what was already set up stays in
 * place.
 */
#include <filesystem>
#include <system_error>

#include "app/data_folder.hpp"
#include "app/hotkey_state.hpp"
#include "app/main_window.hpp"
#include "app/raw_input.hpp"
#include "app/run_app.hpp"
#include "app/tray_labels.hpp"
#include "shell/app.hpp"
#include "shell/page_host_choice.hpp"
#include "shell/tray_builder.hpp"
#include "shell/webview_window.hpp"
#include "shell/webview_window_builder.hpp"
#include "win/recent_windows.hpp"

namespace {

Status create_tray(App& app) {
    auto show_item = new_menu_item(app, "show", "Open Tessarin", true, std::nullopt);
    if (!show_item)
        return Error{show_item.error()};
    auto quit_item = new_menu_item(app, "quit", "Exit", true, std::nullopt);
    if (!quit_item)
        return Error{quit_item.error()};
    auto menu = new_menu(app, {show_item.value(), quit_item.value()});
    if (!menu)
        return Error{menu.error()};
    // Stored before the icon is built, so the labels stay in the app even when a later tray step
    // fails.
    app.manage<TrayLabels>(TrayLabels{show_item.value(), quit_item.value()});

    if (!app.default_window_icon())
        return Error{"the application has no default window icon"};
    TrayIconBuilder tray;
    tray.id = "launcher";
    tray.icon = *app.default_window_icon();
    tray.tooltip = "Tessarin";
    tray.menu = menu.value();
    tray.menu_on_left_click = false;
    tray.on_menu_event = on_tray_menu_event;
    tray.on_tray_icon_event = on_tray_icon_event;
    auto built = build_tray_icon(app, std::move(tray));
    if (!built)
        return Error{built.error()};
    return success();
}

} // namespace

Status setup_app(App& app) {
    app.manage<HotKeyState>();

    // Only the first window listed in the manifest is built here.
    WebviewWindowBuilder builder = webview_window_builder_from_config(app.manifest().windows.at(0));
    builder.page_host = start_preferred_page_host;
    if (const auto& portable = PORTABLE_DATA_DIR.get()) {
        std::error_code error;
        // An existing folder is not an error. The `error` overload turns a failure into returned
        // text instead of an exception.
        std::filesystem::create_directories(*portable, error);
        if (error)
            return Error{error.message()};
        builder.data_directory = *portable;
    }
    if (auto built = build_webview_window(app, std::move(builder)); !built)
        return Error{built.error()};

    // Without a window named "main" both installations are skipped and setup still goes on to the
    // tray. The hook runs out of context, so its callback needs a message loop on this thread.
    if (WebviewWindow* window = app.webview_window("main")) {
        // The hook lives as long as the process; its handle is never needed.
        SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                        on_foreground_window, 0, 0, WINEVENT_SKIPOWNPROCESS);
        App& handle = app;
        auto native = window->native_handle();
        if (!native)
            return Error{native.error()};
        install_raw_input_subclass(handle, native.value());
    }
    return create_tray(app);
}
