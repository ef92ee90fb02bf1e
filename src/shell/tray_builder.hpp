#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/result.hpp"
#include "shell/rgba_image.hpp"
#include "shell/tray.hpp"

class App;

// New menu item; its id is what menu events report. `accelerator` is shown beside the text.
Result<MenuItem> new_menu_item(App& app, std::string id, std::string text, bool enabled,
                               std::optional<std::string> accelerator);

// New popup menu with the items in order.
Result<Menu> new_menu(App& app, std::vector<MenuItem> items);

struct TrayIconBuilder {
    std::string id;
    std::optional<RgbaImage> icon;
    std::string tooltip;
    std::optional<Menu> menu;
    bool menu_on_left_click = true;
    std::function<void(App&, const MenuEvent&)> on_menu_event;
    std::function<void(App&, const TrayIconEvent&)> on_tray_icon_event;
};

// Puts the icon into the notification area and registers it with the application under its id.
// The right button's release opens the menu at the pointer (also the left's, when asked); the
// icon is added again when the shell restarts.
Result<TrayIcon> build_tray_icon(App& app, TrayIconBuilder builder);
