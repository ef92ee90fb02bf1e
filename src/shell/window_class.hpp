#pragma once

#include <windows.h>

#include "shell/result.hpp"

// Registers a plain window class of this module under `name` with `procedure`; a class already
// registered under that name (a second loop, tray icon or application) counts as success.
Status register_window_class(const wchar_t* name, WNDPROC procedure);
