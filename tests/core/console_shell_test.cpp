/*
 * Checks two string rules about Windows consoles: which shell executable a window title stands
 * for, and whether a lower-case path key names a console host. The first rule builds its answer
 * from the Windows folder it is given. Both tests run a table of inputs against expected results.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/console_shell.hpp"

// A title mentioning pwsh gives no shell even when it also contains "powershell", so that
// exclusion has to win over the PowerShell match. Letter case is ignored for Cyrillic titles too.
TEST(ShellExeForTitle, MapsConsoleTitlesToShells) {
    const std::optional<std::string> windir = "C:\\WINDOWS";
    const std::string cmd = "C:\\WINDOWS\\System32\\cmd.exe";
    const std::string powershell = "C:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
    const struct {
        const char* title;
        std::optional<std::string> shell;
    } cases[] = {
        {"Command Prompt", cmd},
        {"Administrator: C:\\WINDOWS\\system32\\cmd.exe", cmd},
        {"cmd", cmd},
        {"CMD", cmd},
        {"Командная строка", cmd},
        {"КОМАНДНАЯ СТРОКА - ping", cmd},
        {"Windows PowerShell", powershell},
        {"PowerShell 7 (x64)", std::nullopt},
        {"pwsh in C:\\", std::nullopt},
        {"powershell and PWSH", std::nullopt},
        {"cmd2", std::nullopt},
        {" cmd", std::nullopt},
        {"Notes", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_exe_for_title(c.title, windir), c.shell) << c.title;
    }
    // Without a Windows folder there is nothing to build the path from, so even a recognised title
    // gives no shell.
    EXPECT_EQ(shell_exe_for_title("Command Prompt", std::nullopt), std::nullopt);
}

// The separator is part of the suffix, so a bare "conhost.exe" fails just as "myconhost.exe" does.
TEST(ConsoleHostKey, Suffixes) {
    const struct {
        const char* key;
        bool console_host;
    } cases[] = {
        {"c:\\windows\\system32\\conhost.exe", true},
        {"c:\\x\\openconsole.exe", true},
        {"c:\\x\\windowsterminal.exe", true},
        // The file name alone, without the separator before it, is another program's.
        {"c:\\x\\myconhost.exe", false},
        {"c:\\x\\myopenconsole.exe", false},
        {"c:\\x\\mywindowsterminal.exe", false},
        {"conhost.exe", false},
        {"openconsole.exe", false},
        {"windowsterminal.exe", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_console_host_key(c.key), c.console_host) << c.key;
    }
}
