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
    const std::vector<PathCase> cases = {
        {"C:\\", true},
        {"c:\\Windows\\notepad.exe", true},
        {"Z:/tmp", true},
        {"\\\\server\\share\\", true},
        {"\\\\server\\share\\file.txt", true},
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
