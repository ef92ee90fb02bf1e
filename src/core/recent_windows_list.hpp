#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/breakable_mutex.hpp"

// Window id: the owning process id and the window handle, both in unsigned decimal, joined by "-".
std::string window_id(std::uint32_t process_id, std::uint64_t window_handle);

inline constexpr std::size_t recent_windows_capacity = 64;

// The most recently activated window ids, most recent first, without duplicates. Written by the
// foreground hook, read by the recency sort; broken for good when a holder leaves by an exception.
extern BreakableMutex<std::vector<std::string>> RECENT_WINDOWS;

// Moves `id` to the front, keeping the order of the others and at most the capacity.
void record_recent_window(std::vector<std::string>& ids, const std::string& id);
