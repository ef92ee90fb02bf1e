#pragma once

#include <memory>
#include <string>

#include "shell/result.hpp"

// What the pointer did over a tray icon.
enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { down, up };

struct TrayIconEvent {
    TrayEventKind kind = TrayEventKind::click;
    MouseButton button = MouseButton::left;
    ButtonState state = ButtonState::up; // meaningful for clicks only
};

// A choice in a menu: the chosen item's id.
struct MenuEvent {
    std::string id;
};

struct MenuItemState;

// A menu item whose text can be set later. Copies share one item. Event-loop thread only.
class MenuItem {
  public:
    explicit MenuItem(std::shared_ptr<MenuItemState> state) : state_(std::move(state)) {}

    const std::string& id() const;
    std::string text() const;
    Status set_text(std::string text);

    const std::shared_ptr<MenuItemState>& state() const { return state_; }

  private:
    std::shared_ptr<MenuItemState> state_;
};

struct MenuState;

// A popup menu of items, in order. Copies share one menu.
class Menu {
  public:
    explicit Menu(std::shared_ptr<MenuState> state) : state_(std::move(state)) {}
    const std::shared_ptr<MenuState>& state() const { return state_; }

  private:
    std::shared_ptr<MenuState> state_;
};

struct TrayIconState;

// An icon in the notification area, registered with the application under its id.
class TrayIcon {
  public:
    explicit TrayIcon(std::shared_ptr<TrayIconState> state) : state_(std::move(state)) {}

    const std::string& id() const;
    Status set_tooltip(std::string tooltip);

    const std::shared_ptr<TrayIconState>& state() const { return state_; }

  private:
    std::shared_ptr<TrayIconState> state_;
};
