#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tests of the first-run suggestions that need no Windows call.

bool ends_with_ascii_ci(std::string_view text, std::string_view suffix);

// The form half of the fixed-drive test: an ASCII letter, ":", "\" and at least one more
// character. The drive type itself is asked of Windows.
bool has_drive_root_form(std::string_view path);

// A usage path is not proposed when it runs through a Temp or recycle-bin folder, or names an
// installer, uninstaller, updater or this program itself. `lower_path` is the path lower-cased,
// `stem` its file name without the last extension.
bool usage_path_excluded(std::string_view lower_path, std::string_view stem);

// Whether every component of `root` equals the first components of `path`, one by one.
// Components are separated by "\" or "/"; empty components do not count, so an empty root holds
// every path.
bool lies_under_root(std::string_view path, std::string_view root);

// The file name's extension (after its last "." that is not its first character) is "lnk" in
// any ASCII case.
bool is_shortcut_file_name(std::string_view file_name);

// One shortcut file of the recent-items folder.
struct RecentShortcut {
    std::int64_t modified = 0; // FILETIME units
    std::string path;
};

// Newest first; equal times by path in descending order, component by component, by code point.
void sort_recent_shortcuts(std::vector<RecentShortcut>& shortcuts);
