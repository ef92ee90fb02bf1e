#pragma once

#include <string>

// Ends start-up: writes `message` and a line break to the standard error stream and ends the
// process with exit code 101.
[[noreturn]] void fatal_error(const std::string& message);
