/*
 * Checks the small predicates and the sort that decide which programs and shortcuts may be
 * suggested. They work on plain strings and numbers, so the tests need no real files. Most cases
 * are near misses that show where each rule stops.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/suggestion_filters.hpp"

namespace {

TEST(SuggestionFilters, DriveRootForm) {
    // The shortest accepted form: a letter, a colon, a backslash and at least one more character.
    // The bare root below fails for lack of that last one.
    EXPECT_TRUE(has_drive_root_form("C:\\x"));
    EXPECT_TRUE(has_drive_root_form("z:\\Tools\\a.exe"));
    EXPECT_FALSE(has_drive_root_form("C:\\"));
    EXPECT_FALSE(has_drive_root_form("C:/Tools"));
    EXPECT_FALSE(has_drive_root_form("\\\\server\\share\\a.exe"));
    EXPECT_FALSE(has_drive_root_form("1:\\Tools"));
    EXPECT_FALSE(has_drive_root_form("Tools\\a.exe"));
}

TEST(SuggestionFilters, UsagePathExclusions) {
    // The path arrives already lower-cased, while the stem keeps its own case and is matched
    // without regard to it.
    struct Case {
        std::string_view lower_path;
        std::string_view stem;
        bool excluded;
    };
    // Folders match as whole names, so "temp" excludes but "tempo" does not. Stems are judged by
    // where the word stands: setup64 is excluded and mysetup is not, appupdate is and updates is
    // not.
    const Case cases[] = {
        {"c:\\tools\\viewer.exe", "Viewer", false},
        {"c:\\users\\me\\appdata\\local\\temp\\x\\viewer.exe", "viewer", true},
        {"c:\\$recycle.bin\\s-1\\viewer.exe", "viewer", true},
        {"c:\\tempo\\viewer.exe", "viewer", false},
        {"c:\\tools\\setup64.exe", "SETUP64", true},
        {"c:\\tools\\unins000.exe", "unins000", true},
        {"c:\\tools\\installer.exe", "Installer", true},
        {"c:\\tessarin\\tessarin.exe", "Tessarin", true},
        {"c:\\tools\\appupdate.exe", "AppUpdate", true},
        {"c:\\tools\\appupdater.exe", "AppUpdater", true},
        {"c:\\tools\\mysetup.exe", "MySetup", false},
        {"c:\\tools\\updates.exe", "Updates", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(usage_path_excluded(c.lower_path, c.stem), c.excluded) << c.lower_path;
}

TEST(SuggestionFilters, RootsCompareWholeComponents) {
    EXPECT_TRUE(lies_under_root("c:\\windows\\system32", "c:\\windows"));
    EXPECT_TRUE(lies_under_root("c:\\windows", "c:\\windows\\"));
    // Forward slashes and repeated separators count as one separator.
    EXPECT_TRUE(lies_under_root("c:/windows//temp", "c:\\windows"));
    // A plain prefix test would accept this path, because "c:\windows" is also the start of
    // "c:\windows.old".
    EXPECT_FALSE(lies_under_root("c:\\windows.old\\x", "c:\\windows"));
    EXPECT_FALSE(lies_under_root("c:\\win", "c:\\windows"));
    EXPECT_FALSE(lies_under_root("d:\\windows", "c:\\windows"));
    // An empty root has no components to compare, so every path lies under it.
    EXPECT_TRUE(lies_under_root("d:\\anything", ""));
}

TEST(SuggestionFilters, ShortcutFileNames) {
    EXPECT_TRUE(is_shortcut_file_name("Projects.lnk"));
    EXPECT_TRUE(is_shortcut_file_name("Report.docx.LNK"));
    // There must be a name before the extension.
    EXPECT_FALSE(is_shortcut_file_name(".lnk"));
    EXPECT_FALSE(is_shortcut_file_name("Projects.lnkx"));
    EXPECT_FALSE(is_shortcut_file_name("Projectslnk"));
    EXPECT_FALSE(is_shortcut_file_name("desktop.ini"));
}

TEST(SuggestionFilters, RecentShortcutsNewestFirstThenNamesDescending) {
    std::vector<RecentShortcut> shortcuts = {
        {10, "C:\\R\\b.lnk"}, {20, "C:\\R\\a.lnk"}, {10, "C:\\R\\B.lnk"},
        {10, "C:\\R\\é.lnk"}, {10, "C:\\R\\c.lnk"},
    };
    // The entry with 20 goes first. The four with 10 are ordered by descending character value, so
    // "é" precedes "c", and "b" (0x62) precedes "B" (0x42).
    sort_recent_shortcuts(shortcuts);
    std::vector<std::string> paths;
    for (const auto& shortcut : shortcuts)
        paths.push_back(shortcut.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\R\\a.lnk", "C:\\R\\é.lnk", "C:\\R\\c.lnk",
                                               "C:\\R\\b.lnk", "C:\\R\\B.lnk"}));
}

} // namespace
