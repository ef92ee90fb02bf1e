#pragma once

#include "core/answer.hpp"

// Body of the `startup_enabled` command: true or false for the start-with-Windows entry, null in
// portable mode (the registry is then not read), or the entry's error string.
Answer startup_enabled();
