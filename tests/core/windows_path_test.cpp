/*
 * Tests the rules for Windows paths, which work on the text alone: the paths in the tables need
 * not exist. Each test is a table of paths and expected results, with the path printed on failure.
 * Both slashes separate components, and a root is a drive with its separator or a server with its
 * share. Most edge cases come from how the functions treat that root, a trailing separator and
 * names that begin with a dot.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/windows_path.hpp"

namespace {

struct PathCase {
    std::string path;
    bool absolute;
};

TEST(IsAbsoluteWindowsPath, PrefixAndRootTable) {
    // A drive needs one ASCII letter, a colon and a separator: C:x depends on the drive's current
    // folder and \x on the current drive. A network path needs both server and share, and three
    // leading backslashes leave the server name empty. The last entry is ä, a letter of two bytes
    // outside ASCII.
    const std::vector<PathCase> cases = {
        {"C:\\", true},
        {"c:\\Windows\\notepad.exe", true},
        {"Z:/tmp", true},
        {"\\\\server\\share\\", true},
        {"\\\\server\\share\\file.txt", true},
        {"\\\\server\\share", true},
        {"\\\\server", false},
        {"\\\\server\\", false},
        {"//server/share/", true},
        {"\\\\?\\C:\\Windows", true},
        {"\\\\.\\COM1", true},
        {"C:x", false},
        {"C:", false},
        {"\\x", false},
        {"\\", false},
        {"\\\\", false},
        {"\\\\\\x", false},
        {"/usr/bin", false},
        {"notepad.exe", false},
        {"..\\x", false},
        {"", false},
        {"1:\\x", false},
        {"\xc3\xa4:\\x", false},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(is_absolute_windows_path(c.path), c.absolute) << c.path;
}

} // namespace

TEST(PathRules, AbsoluteExtensionAndShortcutTests) {
    const struct {
        const char* path;
        bool absolute;
        bool exe;
    } cases[] = {
        {"C:\\Tools\\App.EXE", true, true},
        {"c:/tools/app.exe", true, true},
        {"App.exe", false, true},
        {"C:App.exe", false, true},
        {"\\Tools\\App.exe", false, true},
        {"C:\\Tools\\readme.txt", true, false},
        {"C:\\Tools\\.exe", true, false},
        {"C:\\Tools\\..exe", true, true},
        {"C:\\Tools\\..", true, false},
        {"C:\\Tools\\app.exe\\", true, true},
        {"C:\\Tools\\app.exe.txt", true, false},
        {"\\\\server\\share\\app.exe", true, true},
        {"\\\\server", false, false},
        {"\\\\server\\", false, false},
        {"//server/share/x", true, false},
        {"\\\\.\\C:\\app.exe", true, true},
        {"\\\\?\\C:\\app.exe", true, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_absolute_windows_path(c.path), c.absolute) << c.path;
        EXPECT_EQ(has_exe_extension(c.path), c.exe) << c.path;
    }
    EXPECT_TRUE(is_shortcut_path("C:\\a\\Tool.LNK"));
    EXPECT_TRUE(is_shortcut_path("a.lnk"));
    // Unlike .exe above, a bare .lnk counts, so a name without a stem is enough here.
    EXPECT_TRUE(is_shortcut_path(".lnk"));
    EXPECT_FALSE(is_shortcut_path("lnk"));
    EXPECT_FALSE(is_shortcut_path("C:\\a\\Tool.lnk.exe"));
}

TEST(PathRules, ParentFolder) {
    const struct {
        const char* path;
        std::optional<std::string> parent;
    } cases[] = {
        {"C:\\Tools\\App.exe", "C:\\Tools"},
        {"C:\\Tools\\Sub\\", "C:\\Tools"},
        {"C:\\Tools", "C:\\"},
        {"C:\\", std::nullopt},
        {"C:", std::nullopt},
        {"App.exe", std::nullopt},
        {"dir\\App.exe", "dir"},
        {"C:App.exe", "C:"},
        {"\\\\server\\share\\x.exe", "\\\\server\\share\\"},
        {"\\\\server\\share", std::nullopt},
        {"C:/a//b.exe", "C:/a"},
    };
    for (const auto& c : cases) {
        // The comparison is between optionals, so an empty string would not pass for no parent.
        EXPECT_EQ(parent_folder(c.path), c.parent) << c.path;
    }
}

TEST(PathRules, FileStem) {
    const struct {
        const char* path;
        const char* stem;
    } cases[] = {
        {"C:\\Tools\\app.exe", "app"},
        {"C:\\Tools\\my.tool.exe", "my.tool"},
        {"C:\\Tools\\.hidden", ".hidden"},
        {"C:\\Tools\\noext", "noext"},
        {"C:\\", ""},
        {"C:\\Tools\\..", ""},
        {"relative.exe", "relative"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_stem(c.path), c.stem) << c.path;
    }
}

TEST(PathRules, LastComponent) {
    const struct {
        const char* path;
        const char* last;
    } cases[] = {
        {"C:\\Users\\Me\\Projects", "Projects"},
        {"C:\\Users\\Me\\Projects\\", "Projects"},
        {"C:/Users//Me/", "Me"},
        {"C:\\Users\\.config", ".config"},
        {"C:\\Users\\..", ""},
        {"C:\\Users\\.", ""},
        {"C:\\", ""},
        {"C:", ""},
        {"C:x", "x"},
        {"\\\\server\\share", ""},
        {"\\\\server\\share\\x", "x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(last_component(c.path), c.last) << c.path;
    }
}
