/*
 * Turns shortcuts in the user's Recent folder into folder proposals at the end of the caller's
 * list. Shortcut files written inside the window are gathered and sorted, then each is resolved
 * and its target tested for drive, excluded roots, repeats and existence. The calling thread must
 * already be in a COM apartment, because resolving a shortcut needs one.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include <knownfolders.h>

#include "core/suggestion_filters.hpp"
#include "core/unicode_lower.hpp"
#include "core/utf16.hpp"
#include "core/windows_path.hpp"
#include "win/file_system.hpp"
#include "win/known_folder.hpp"
#include "win/program_keys.hpp"
#include "win/suggestion_steps.hpp"
#include "win/suggestions.hpp"

namespace {

// Search handles must be closed with FindClose, not CloseHandle, hence a deleter of their own.
struct FindHandleCloser {
    void operator()(HANDLE handle) const { FindClose(handle); }
};
using UniqueFindHandle = std::unique_ptr<void, FindHandleCloser>;

// Joins the halves into one count of 100-nanosecond units: high 1 and low 5 give 4294967301.
std::int64_t filetime_count(const FILETIME& time) {
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                     time.dwLowDateTime);
}

// The shortcut files directly in `folder` last written within the window. The listing ends at
// its first failure.
std::vector<RecentShortcut> recent_shortcuts(const std::string& folder, const TimeWindow& window) {
    std::vector<RecentShortcut> shortcuts;
    const std::string prefix = folder.ends_with('\\') ? folder : folder + "\\";
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle find(FindFirstFileExW(utf8_to_wide(prefix + "*").c_str(), FindExInfoBasic,
                                           &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    // The failure value is not null, so without the release the deleter would pass it to
    // FindClose.
    if (find.get() == INVALID_HANDLE_VALUE) {
        find.release();
        return shortcuts;
    }
    // FindFirstFileExW has already filled `entry`, so the body runs once before the next entry is
    // asked for.
    do {
        const std::string name = wide_to_string(std::wstring_view(entry.cFileName));
        if (name == "." || name == ".." || !is_shortcut_file_name(name))
            continue;
        const std::int64_t modified = filetime_count(entry.ftLastWriteTime);
        if (window.contains(modified))
            shortcuts.push_back({modified, prefix + name});
    } while (FindNextFileW(find.get(), &entry));
    return shortcuts;
}

bool lies_under_any(const std::string& lower_target, const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        if (lies_under_root(lower_target, root))
            return true;
    }
    return false;
}

} // namespace

void append_recent_folders(std::vector<Suggestion>& list, const TimeWindow& window) {
    const auto folder = known_folder_path(FOLDERID_Recent);
    if (!folder)
        return;
    const auto roots = excluded_folder_roots();
    auto shortcuts = recent_shortcuts(*folder, window);
    sort_recent_shortcuts(shortcuts);

    std::set<std::string> seen;
    for (const RecentShortcut& shortcut : shortcuts) {
        const auto target = resolve_shortcut_target(shortcut.path);
        if (!target)
            continue;
        std::string lower_target = unicode_lower(*target);
        // The insert stands last because it consumes `lower_target`, which the root test still
        // reads. Targets that differ only in letter case count as one, and the first in sorted
        // order wins.
        if (!is_on_fixed_drive(*target) || lies_under_any(lower_target, roots) ||
            !seen.insert(std::move(lower_target)).second)
            continue;
        const std::string_view name = last_component(*target);
        if (name.empty() || !is_existing_folder(*target) || name.starts_with('.'))
            continue;
        list.push_back({1, std::string(name), *target});
    }
}
