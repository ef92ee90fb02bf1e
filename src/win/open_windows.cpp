/*
 * Finds the open windows of the requested targets and writes them as JSON. Each target is first
 * reduced to a program key, then one desktop scan fills a window list per key, and the lists are
 * sorted by recency and copied back to the targets. Several targets can share a key, which is why
 * keys and targets are kept as pairs until the end.
 */
#include "win/open_windows.hpp"

#include <utility>

#include "core/recency_order.hpp"
#include "core/recent_windows_list.hpp"
#include "win/program_keys.hpp"
#include "win/window_scan.hpp"

namespace {

using TargetKeys = std::vector<std::pair<std::string, std::string>>;

OpenWindow background_entry() {
    return {"background", "", nullptr, false, true};
}

void sort_by_recency(std::map<std::string, std::vector<OpenWindow>>& windows_by_key) {
    // The lock is held until all lists are sorted, so they follow the same recency state. When
    // that state is not usable, the lists keep their present order.
    const auto recent = RECENT_WINDOWS.lock();
    if (!recent.usable()) {
        return;
    }
    for (auto& [key, list] : windows_by_key) {
        if (list.size() >= 2) {
            recency_order(list, *recent);
        }
    }
}

// Each target with a copy of its program's list; targets whose list is empty get no member.
OpenWindowMap windows_by_target(const TargetKeys& pairs,
                                const std::map<std::string, std::vector<OpenWindow>>& by_key) {
    OpenWindowMap answer;
    for (const auto& [target, key] : pairs) {
        // Throws for an unknown key, so each key in pairs must have been entered in the map
        // beforehand.
        const auto& list = by_key.at(key);
        if (list.empty()) {
            continue;
        }
        // Copied, not moved, because a later target with the same key needs the list again.
        std::vector<OpenWindow> copy;
        copy.reserve(list.size());
        for (const OpenWindow& window : list) {
            copy.push_back(clone_open_window(window));
        }
        answer.insert_or_assign(target, std::move(copy));
    }
    return answer;
}

} // namespace

OpenWindowMap windows_of_targets(std::vector<std::string> targets) {
    WindowScan scan;
    TargetKeys pairs;
    for (std::string& target : targets) {
        auto key = target_program_key(target, scan.windir);
        if (!key) {
            continue;
        }
        // Entered before the scan, so a program without windows still has an empty list to look
        // up. The key is copied here and moved only on the next line.
        scan.windows_by_key.try_emplace(*key);
        pairs.emplace_back(std::move(target), *std::move(key));
    }
    // Without a single usable target the desktop is not scanned.
    if (pairs.empty()) {
        return {};
    }
    scan_top_level_windows(scan);
    for (const auto& [key, path] : scan.background_programs) {
        auto list = scan.windows_by_key.find(key);
        // Only a program with no listed window gets the entry, and once added it keeps a second
        // one out.
        if (list != scan.windows_by_key.end() && list->second.empty()) {
            list->second.push_back(background_entry());
        }
    }
    sort_by_recency(scan.windows_by_key);
    return windows_by_target(pairs, scan.windows_by_key);
}

nlohmann::json open_window_to_json(const OpenWindow& window) {
    return {{"id", window.id},
            {"title", window.title},
            {"minimized", window.minimized},
            {"background", window.background}};
}

nlohmann::json open_window_map_to_json(const OpenWindowMap& map) {
    // Made an object explicitly, since a default json value would be written as null instead of {}
    // for an empty map; the arrays below likewise.
    nlohmann::json answer = nlohmann::json::object();
    for (const auto& [target, list] : map) {
        nlohmann::json windows = nlohmann::json::array();
        for (const OpenWindow& window : list) {
            windows.push_back(open_window_to_json(window));
        }
        answer[target] = std::move(windows);
    }
    return answer;
}
