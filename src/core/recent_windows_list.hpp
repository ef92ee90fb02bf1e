#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Window id: the owning process id and the window handle, both in unsigned decimal, joined by "-".
std::string window_id(std::uint32_t process_id, std::uint64_t window_handle);

// The most recently activated window ids, most recent first, without duplicates.
struct RecentWindows {
    static constexpr std::size_t capacity = 64;

    std::mutex mutex;
    // Set when a holder of the lock was abandoned by an exception: the list is neither changed nor
    // used for ordering for the rest of the process.
    bool broken = false;
    std::vector<std::string> ids;
};

extern RecentWindows RECENT_WINDOWS;

// Moves `id` to the front, keeping the order of the others and at most `capacity` entries.
void record_recent_window(std::vector<std::string>& ids, const std::string& id);

// Runs `work` on the ids under the lock unless the list is broken; answers whether it ran. An
// exception from `work` breaks the list and is passed on.
template <class Work>
bool with_recent_windows(RecentWindows& recent, Work&& work) {
    std::lock_guard lock(recent.mutex);
    if (recent.broken) {
        return false;
    }
    try {
        work(recent.ids);
    } catch (...) {
        recent.broken = true;
        throw;
    }
    return true;
}
