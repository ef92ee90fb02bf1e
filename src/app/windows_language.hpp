#pragma once

#include <optional>
#include <string>

#include "core/answer.hpp"

// The user's Windows display language as a locale name such as "de-DE", or none when it cannot
// be determined, is empty or is not valid UTF-16.
std::optional<std::string> windows_language_name();

// Body of the page command `windows_language`: the locale name as a JSON string, or null.
Answer windows_language();
