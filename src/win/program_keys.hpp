#pragma once

#include <optional>
#include <string>

// Program keys: the lower-case identity text by which shortcuts, windows and processes are
// matched. The rules without Windows calls are in core/program_key_rules.hpp.

// The key of an executable path, with the Windows folder read from WINDIR on every call.
std::string canonical_program_key(const std::string& path);

// The key of a launcher target as the page stores it: a shortcut is resolved first (inside a
// single-threaded apartment of its own); only absolute paths of .exe files that are not folders
// get a key.
std::optional<std::string> target_program_key(const std::string& target);

// The same with the Windows folder already read, for a caller that asks for many targets at once.
std::optional<std::string> target_program_key(const std::string& target,
                                              const std::optional<std::string>& windir);

// The target path stored in a shortcut file, possibly empty; none when the link cannot be read or
// carries arguments. The calling thread must already be in a COM apartment.
std::optional<std::string> resolve_shortcut_target(const std::string& shortcut_path);
