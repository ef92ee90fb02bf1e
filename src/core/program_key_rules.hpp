#pragma once

#include <optional>
#include <string>
#include <string_view>

// Program-key rules that need no Windows call.

// The key of an executable path given the Windows folder (none when WINDIR is unset or not valid
// Unicode): "/" becomes "\", everything is lower-cased, and Notepad in the Windows folder, four
// tools of the 32-bit system folder, four built-in Store apps and the version folder of every Store
// package are folded.
std::string program_key_for(std::string_view path, const std::optional<std::string>& windir);

// Absolute in the Windows sense: drive, colon and separator, or a UNC, device or verbatim prefix.
bool is_absolute_windows_path(std::string_view path);

// The extension of the last path component is "exe" in any ASCII case.
bool has_exe_extension(std::string_view path);

// Ends with ".lnk" in any ASCII case and is longer than 3 bytes.
bool is_shortcut_path(std::string_view path);

// The path without its last component; none for a root, a bare prefix or a single component.
std::optional<std::string> parent_folder(std::string_view path);

// The last component (trailing separators form none), empty when the path has none.
std::string_view last_component(std::string_view path);

// The last component; when it holds a "." after its first character, the part before its last ".".
std::string file_stem(std::string_view path);
