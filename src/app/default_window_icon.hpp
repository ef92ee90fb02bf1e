#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "shell/rgba_image.hpp"

// The executable's icon resource 32512 at the system icon size, as RGBA, or the error text.
std::variant<RgbaImage, std::string> load_default_window_icon();

// The system icon size: SM_CXICON by SM_CYICON, each taken as 32 when below 1.
std::pair<int, int> system_icon_size();
