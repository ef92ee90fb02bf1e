#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "shell/native_window.hpp"
#include "shell/tray.hpp"

class App;

// Owns one menu handle.
struct MenuState {
    HMENU menu = nullptr;
    std::vector<MenuItem> items;

    MenuState() = default;
    MenuState(const MenuState&) = delete;
    MenuState& operator=(const MenuState&) = delete;
    ~MenuState() {
        if (menu)
            DestroyMenu(menu);
    }
};

struct MenuItemState {
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<std::string> accelerator;
    UINT command = 0;                            // the item's command id in its menus
    std::vector<std::weak_ptr<MenuState>> menus; // the menus that show it
};

// The label a menu shows for an item: its text, and its accelerator after a tab.
std::wstring menu_label(const MenuItemState& item);

struct TrayIconState {
    App* app = nullptr;
    std::string id;
    UINT uid = 0;
    UniqueWindow window; // hidden window that receives the icon's notifications
    UniqueIcon icon;
    std::string tooltip;
    std::optional<Menu> menu;
    bool menu_on_left_click = true;
    bool pointer_over = false;
    std::function<void(App&, const MenuEvent&)> on_menu_event;
    std::function<void(App&, const TrayIconEvent&)> on_tray_icon_event;

    TrayIconState() = default;
    TrayIconState(const TrayIconState&) = delete;
    TrayIconState& operator=(const TrayIconState&) = delete;
    ~TrayIconState();
};
