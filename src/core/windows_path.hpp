#pragma once

#include <string_view>

// Whether a Windows path names its place without reference to a current folder: a drive prefix
// with a root separator ("C:\", "C:/"), or a share, device or verbatim prefix ("\\server\share\",
// "\\?\", "\\.\"). "C:x", "\x" and "x" are relative.
bool is_absolute_windows_path(std::string_view path);
