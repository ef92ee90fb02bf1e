/*
 * Makes menu items and popup menus and keeps the labels of live menus in step with their items.
 * Items and menus refer to each other: new_menu stores the items in the menu's state and leaves a
 * weak reference to that state in each item. set_text follows those references to relabel the
 * menus that still exist.
 */
#include <atomic>

#include "core/utf16.hpp"
#include "shell/tray_builder.hpp"
#include "shell/tray_state.hpp"
#include "shell/win_error.hpp"

namespace {

// One counter serves all menus, so two items do not share an id. Starting above 0 keeps ids apart
// from the 0 that TrackPopupMenuEx returns when nothing is chosen.
std::atomic<UINT> next_command{1000};

} // namespace

std::wstring menu_label(const MenuItemState& item) {
    std::wstring label = utf8_to_wide(item.text);
    if (item.accelerator)
        label += L"\t" + utf8_to_wide(*item.accelerator);
    return label;
}

const std::string& MenuItem::id() const {
    return state_->id;
}

std::string MenuItem::text() const {
    return state_->text;
}

Status MenuItem::set_text(std::string text) {
    MenuItemState& item = *state_;
    item.text = std::move(text);
    std::wstring label = menu_label(item);
    for (const auto& weak : item.menus) {
        auto menu = weak.lock();
        if (!menu)
            continue;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = label.data();
        // FALSE finds the item by command id, not by position. The first failure ends the loop,
        // with the new text already stored and earlier menus already relabelled.
        if (!SetMenuItemInfoW(menu->menu, item.command, FALSE, &info))
            return last_error("SetMenuItemInfoW");
    }
    return success();
}

Result<MenuItem> new_menu_item(App&, std::string id, std::string text, bool enabled,
                               std::optional<std::string> accelerator) {
    auto state = std::make_shared<MenuItemState>();
    state->id = std::move(id);
    state->text = std::move(text);
    state->enabled = enabled;
    state->accelerator = std::move(accelerator);
    state->command = next_command++;
    return MenuItem(std::move(state));
}

Result<Menu> new_menu(App&, std::vector<MenuItem> items) {
    auto state = std::make_shared<MenuState>();
    state->menu = CreatePopupMenu();
    if (!state->menu)
        return last_error("CreatePopupMenu");
    for (const MenuItem& item : items) {
        MenuItemState& entry = *item.state();
        std::wstring label = menu_label(entry);
        const UINT flags = MF_STRING | (entry.enabled ? MF_ENABLED : MF_GRAYED);
        if (!AppendMenuW(state->menu, flags, entry.command, label.c_str()))
            return last_error("AppendMenuW");
        // Weak, because the menu's state owns its items: a strong reference back would form a
        // cycle that is never freed.
        entry.menus.push_back(state);
    }
    state->items = std::move(items);
    return Menu(std::move(state));
}
