#pragma once

#include <string>

#include "shell/result.hpp"

// 32 random bytes from the system's generator, in lower-case hex.
Result<std::string> random_secret();
