#pragma once

#include <optional>
#include <string>

#include <windows.h>

// The current user's path of a known folder; none when the shell has none or its text is not
// valid UTF-16.
std::optional<std::string> known_folder_path(const GUID& folder_id);
