#pragma once

#include <windows.h>

#include "core/accelerator.hpp"

// The Windows virtual-key code that the system's hot keys use for a key.
UINT virtual_key_of(KeyCode key);

// The RegisterHotKey modifier flags of a modifier set, without MOD_NOREPEAT.
UINT hotkey_modifier_flags(ModifierSet modifiers);
