#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The page's error for the result of asking the shell to open a file, read as a signed
// pointer-sized integer: none above 32 (success), else "@openError: " and the result in decimal.
std::optional<std::string> shell_open_error(std::intptr_t result);
