#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <windows.h>

#include "shell/rgba_image.hpp"

// Icon resource 32512 of `module` at `width` by `height`, as RGBA, or the error text.
std::variant<RgbaImage, std::string> load_app_icon(HMODULE module, int width, int height);

// The running executable's icon resource 32512 at the system icon size.
std::variant<RgbaImage, std::string> load_default_window_icon();

// The system icon size: SM_CXICON by SM_CYICON, each taken as 32 when below 1.
std::pair<int, int> system_icon_size();
