#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "core/accelerator.hpp"
#include "core/tap_hotkey.hpp"

// A hot key spec as the page sends it: the tap form when the text begins with "tap:", else the
// accelerator form.
using HotKeySpec = std::variant<Accelerator, TapSpec>;

// The hot key spec of `text`, or none when it is no valid hot key: a refused tap text never falls
// back to the accelerator grammar, and an accelerator without modifiers must be a function key.
std::optional<HotKeySpec> parse_hotkey_spec(std::string_view text);
