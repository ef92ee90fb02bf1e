#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/windows_path.hpp"

// Program-key rules that need no Windows call.

// The key of an executable path given the Windows folder (none when WINDIR is unset or not valid
// Unicode): "/" becomes "\", everything is lower-cased, and Notepad in the Windows folder, four
// tools of the 32-bit system folder, four built-in Store apps and the version folder of every Store
// package are folded.
std::string program_key_for(std::string_view path, const std::optional<std::string>& windir);
