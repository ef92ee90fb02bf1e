#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Windows path rules that need no Windows call. Separators are "\" and "/".

bool is_separator(char c);

// Absolute in the Windows sense: a drive letter, ":" and a separator ("C:\", "C:/"), or a UNC
// prefix (two separators, a server, a separator and a share), a device prefix ("\\.\") or a
// verbatim prefix ("\\?\"). "C:x", "\x", "\\server" and "x" are relative.
bool is_absolute_windows_path(std::string_view path);

// The non-empty components between separators; doubled and trailing separators form none.
std::vector<std::string_view> path_components(std::string_view path);

// The last component after the prefix and root; trailing separators form none, and "." and ".."
// are none. Empty when the path has none.
std::string_view last_component(std::string_view path);

// The extension of the last component is "exe" in any ASCII case.
bool has_exe_extension(std::string_view path);

// Ends with ".lnk" in any ASCII case and is longer than 3 bytes.
bool is_shortcut_path(std::string_view path);

// The path without its last component; none for a root, a bare prefix or a single component.
std::optional<std::string> parent_folder(std::string_view path);

// The last component; when it holds a "." after its first character, the part before its last ".".
std::string file_stem(std::string_view path);
