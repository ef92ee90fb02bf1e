#pragma once

#include <optional>
#include <string>

// The executable that the shell's association opens "https" with (verb "open"); none when
// the association query fails or answers an empty or oversized text.
std::optional<std::wstring> https_open_executable();
