#pragma once

#include <optional>
#include <string>
#include <string_view>

// Program-key suffixes of console hosts, whose window titles may name the shell running in them.
bool is_console_host_key(std::string_view key);

// The shell that a console window's title names, under the Windows folder `windir` as read (none
// when WINDIR is unset or not valid Unicode): cmd.exe or Windows PowerShell; none for PowerShell 7
// and anything else.
std::optional<std::string> shell_exe_for_title(std::string_view title,
                                               const std::optional<std::string>& windir);
