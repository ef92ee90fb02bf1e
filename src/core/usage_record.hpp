#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The shell's usage record: REG_BINARY values of 72 bytes whose names are ROT13-encoded paths,
// with a run count at bytes 4..7 and the last run as a FILETIME at bytes 60..67.

inline constexpr std::uint32_t REG_BINARY_TYPE = 3;
inline constexpr std::size_t USAGE_DATA_SIZE = 72;
inline constexpr std::uint32_t LEAST_RUN_COUNT = 2;
inline constexpr std::size_t USAGE_PROPOSALS = 8;
inline constexpr std::int64_t UNIX_EPOCH_FILETIME = 116444736000000000;
// Seven days in FILETIME units (100 ns).
inline constexpr std::int64_t SUGGESTION_WINDOW_TICKS = 6048000000000;

// The window of recent activity, both ends inclusive, in FILETIME units.
struct TimeWindow {
    std::int64_t start = 0;
    std::int64_t end = 0;

    bool contains(std::int64_t time) const { return time >= start && time <= end; }
};

// The seven days that end at `now`.
TimeWindow suggestion_window(std::int64_t now);

struct UsageEntry {
    std::uint32_t run_count = 0;
    std::int64_t last_run = 0; // cut to whole microseconds
    std::string name;          // still ROT13-encoded
};

// The entry of one enumerated value, or none when the value does not count: another type or
// size, a time before 1970, fewer than two runs, or a last run outside the window.
std::optional<UsageEntry> decode_usage_value(std::uint32_t type, std::span<const std::uint8_t> data,
                                             const TimeWindow& window, std::string name);

// Most runs first; then the latest run; then the name in descending code-point order.
void sort_usage_entries(std::vector<UsageEntry>& entries);

// The fields of a GUID written as 8-4-4-4-12 hexadecimal digits (either case), without braces.
struct GuidFields {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
};

std::optional<GuidFields> parse_guid_text(std::string_view text);

// A decoded usage name that may name a program: a path, or a path inside a known folder.
struct UsageName {
    std::optional<GuidFields> known_folder;
    std::string path; // inside the known folder when there is one
};

// None when the name does not end with ".exe" (ASCII case ignored), or when it begins with
// "{...}\" and the braces do not hold a GUID. A name with "{" but no "}\" stays a plain path.
std::optional<UsageName> parse_usage_name(std::string_view decoded);
