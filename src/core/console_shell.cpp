/*
 * Recognises console hosts by key suffix and maps a console window title to the path of its shell.
 */
#include "core/console_shell.hpp"

#include "core/unicode_lower.hpp"

bool is_console_host_key(std::string_view key) {
    return key.ends_with("\\windowsterminal.exe") || key.ends_with("\\conhost.exe") ||
           key.ends_with("\\openconsole.exe");
}

std::optional<std::string> shell_exe_for_title(std::string_view title,
                                               const std::optional<std::string>& windir) {
    const std::string t = unicode_lower(title);
    // Must come before the broader "powershell" test, which a "powershell 7" title would also
    // pass.
    if (t.find("pwsh") != std::string::npos || t.find("powershell 7") != std::string::npos) {
        return std::nullopt;
    }
    // Bare "cmd" must be the whole title, so that a longer word containing it does not match.
    std::string_view exe;
    if (t.find("powershell") != std::string::npos) {
        exe = "WindowsPowerShell\\v1.0\\powershell.exe";
    } else if (t.find("cmd.exe") != std::string::npos || t == "cmd" ||
               t.find("command prompt") != std::string::npos ||
               t.find("командная строка") != std::string::npos) {
        exe = "cmd.exe";
    } else {
        return std::nullopt;
    }
    if (!windir) {
        return std::nullopt;
    }
    return *windir + "\\System32\\" + std::string(exe);
}
