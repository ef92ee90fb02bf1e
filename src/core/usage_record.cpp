/*
 * Decodes the shell's usage records and the program names that go with them. decode_usage_value
 * filters one raw registry value by type, size, time and run count and gives an entry whose name
 * is passed through untouched. sort_usage_entries ranks such entries. parse_usage_name works on
 * names already decoded from ROT13 and separates a leading known-folder GUID from the path. Input
 * that does not qualify gives an empty optional.
 */
#include "core/usage_record.hpp"

#include <algorithm>
#include <tuple>

#include "core/suggestion_filters.hpp"

namespace {

// Starts from the last byte, which is the most significant: bytes 02 01 give 0x0102, or 258.
std::uint64_t read_le(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

// Empty input gives 0, and more than 16 digits would push the top ones out; the callers here pass
// 2, 4 or 8 digits.
std::optional<std::uint64_t> read_hex(std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace

TimeWindow suggestion_window(std::int64_t now) {
    return {now - SUGGESTION_WINDOW_TICKS, now};
}

std::optional<UsageEntry> decode_usage_value(std::uint32_t type, std::span<const std::uint8_t> data,
                                             const TimeWindow& window, std::string name) {
    if (type != REG_BINARY_TYPE || data.size() != USAGE_DATA_SIZE)
        return std::nullopt;
    // A stored value with its top bit set turns negative here and fails the epoch test below.
    const auto last_run = static_cast<std::int64_t>(read_le(data.subspan(60, 8)));
    if (last_run < UNIX_EPOCH_FILETIME)
        return std::nullopt;
    const auto run_count = static_cast<std::uint32_t>(read_le(data.subspan(4, 4)));
    if (run_count < LEAST_RUN_COUNT)
        return std::nullopt;
    // The window is tested on the cut time, so a last run ending in 7 ticks is judged as if it
    // were 7 ticks earlier.
    const std::int64_t whole_microseconds = last_run - last_run % 10;
    if (!window.contains(whole_microseconds))
        return std::nullopt;
    return UsageEntry{run_count, whole_microseconds, std::move(name)};
}

void sort_usage_entries(std::vector<UsageEntry>& entries) {
    // std::string compares bytes as unsigned, which for UTF-8 is code-point order.
    std::sort(entries.begin(), entries.end(), [](const UsageEntry& a, const UsageEntry& b) {
        // The operands are swapped, which makes all three keys sort in descending order.
        return std::tie(b.run_count, b.last_run, b.name) <
               std::tie(a.run_count, a.last_run, a.name);
    });
}

std::optional<GuidFields> parse_guid_text(std::string_view text) {
    // The fixed size and dash positions keep every substr below in range; a dash anywhere else
    // fails in read_hex.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-')
        return std::nullopt;
    const auto data1 = read_hex(text.substr(0, 8));
    const auto data2 = read_hex(text.substr(9, 4));
    const auto data3 = read_hex(text.substr(14, 4));
    if (!data1 || !data2 || !data3)
        return std::nullopt;
    GuidFields guid{static_cast<std::uint32_t>(*data1),
                    static_cast<std::uint16_t>(*data2),
                    static_cast<std::uint16_t>(*data3),
                    {}};
    // Joins the last two groups into 16 digits so that byte i sits at offset 2 * i:
    // "0102-030405060708" fills data4 with 1 to 8.
    const std::string tail = std::string(text.substr(19, 4)) + std::string(text.substr(24, 12));
    for (std::size_t i = 0; i < guid.data4.size(); ++i) {
        const auto byte = read_hex(std::string_view(tail).substr(i * 2, 2));
        if (!byte)
            return std::nullopt;
        guid.data4[i] = static_cast<std::uint8_t>(*byte);
    }
    return guid;
}

std::optional<UsageName> parse_usage_name(std::string_view decoded) {
    if (!ends_with_ascii_ci(decoded, ".exe"))
        return std::nullopt;
    if (!decoded.starts_with('{'))
        return UsageName{std::nullopt, std::string(decoded)};
    const std::size_t close = decoded.find("}\\", 1);
    if (close == std::string_view::npos)
        return UsageName{std::nullopt, std::string(decoded)};
    // The GUID text runs from index 1 up to the brace, so its length is close - 1; "{}\a.exe"
    // yields an empty text and is refused.
    const auto guid = parse_guid_text(decoded.substr(1, close - 1));
    if (!guid)
        return std::nullopt;
    // Skips both the brace and the backslash, leaving a path relative to the folder.
    return UsageName{guid, std::string(decoded.substr(close + 2))};
}
