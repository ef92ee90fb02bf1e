#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/accelerator.hpp"
#include "core/answer.hpp"
#include "shell/global_hotkey.hpp"

class App;

// Puts a hot key spec (accelerator or tap form) into force together with an optional
// start-with-Windows choice, all or nothing. Answers none on success, else the error string.
std::optional<std::string> apply_hotkey(App& app, std::string_view text,
                                        std::optional<bool> startup);

// The handler of every registered accelerator: a press toggles the main window unless the page
// is recording a hot key.
void on_hotkey_event(App& app, const Accelerator& accelerator, HotKeyEventState state);

struct ApplySettingsArgs;

// Body of the page command `apply_settings`: `apply_hotkey` with the page's spec and choice.
Answer apply_settings(App& app, const ApplySettingsArgs& args);
