#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The start-with-Windows entry: the value "Tessarin" under the current user's
// Software\Microsoft\Windows\CurrentVersion\Run key, a REG_SZ holding the running executable's
// quoted full path followed by " --background".

// The units of the entry's data for the executable at `exe_path`, terminating NUL included.
std::wstring startup_line_for(std::wstring_view exe_path);

// The entry's data for the running executable (terminating NUL included), or the description of
// the error that kept its path from being read.
std::variant<std::wstring, std::string> startup_command_line();

// Whether the entry is in force for the running executable: its data is that executable's line,
// the path in any letter case or short-name form that names the same file, as Windows reads it.
// Or an error string ("@startupError: " and the registry code, or the executable path's error
// text).
std::variant<bool, std::string> startup_entry_enabled();

// Writes or deletes the entry so that it is in force exactly when `enabled` is true; writes
// nothing when it already is as asked. Answers none on success, else the error string.
[[nodiscard]] std::optional<std::string> set_startup_entry(bool enabled);
