#pragma once

#include <optional>

#include "core/accelerator.hpp"
#include "core/breakable_mutex.hpp"

// Managed state of the application: the accelerator the program has registered and that is in
// force; none before the first hot key is applied and while a tap hot key is in force. Only
// `apply_hotkey` locks it, and it takes it before `TAP_STATE`.
struct HotKeyState {
    BreakableMutex<std::optional<Accelerator>> accelerator;
};
