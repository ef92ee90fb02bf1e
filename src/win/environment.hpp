#pragma once

#include <optional>
#include <string>

// The value of an environment variable of this process; none when it is unset or not valid
// Unicode.
std::optional<std::string> environment_variable(const wchar_t* name);
