/*
 * Keeps the shared list of window ids, with one function forming an id and another placing it in a
 * list the caller supplies.
 */
#include "core/recent_windows_list.hpp"

#include <algorithm>

BreakableMutex<std::vector<std::string>> RECENT_WINDOWS;

std::string window_id(std::uint32_t process_id, std::uint64_t window_handle) {
    return std::to_string(process_id) + "-" + std::to_string(window_handle);
}

void record_recent_window(std::vector<std::string>& ids, const std::string& id) {
    // Erasing before inserting keeps each id unique.
    std::erase(ids, id);
    ids.insert(ids.begin(), id);
    if (ids.size() > recent_windows_capacity) {
        ids.resize(recent_windows_capacity);
    }
}
