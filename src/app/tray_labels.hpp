#pragma once

#include "shell/tray.hpp"

// The tray menu's two items, kept so that `update_tray` can replace their texts.
struct TrayLabels {
    MenuItem show_item;
    MenuItem quit_item;
};
