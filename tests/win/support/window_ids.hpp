#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>

#include "support/fixture_process.hpp"
#include "win/open_windows.hpp"

// The id the window scan gives the fixture's `index`-th window.
std::string id_of(const FixtureProcess& fixture, std::size_t index);

// The ids of `list`, in its order.
std::vector<std::string> ids_of(const std::vector<OpenWindow>& list);

// Calls the foreground hook the way the system does when `hwnd` comes to the front: Wine never
// delivers EVENT_SYSTEM_FOREGROUND itself.
void activated(HWND hwnd);
