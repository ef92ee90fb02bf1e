// Usage-record values as the registry could hold them: any type, any size, any name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/rot13.hpp"
#include "core/usage_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Four bytes hold the type and the fifth the claimed value length.
    if (size < 5) {
        return 0;
    }
    std::uint32_t type = 0;
    std::memcpy(&type, data, sizeof type);
    const std::size_t value_size = data[4];
    const std::uint8_t* rest = data + 5;
    const std::size_t rest_size = size - 5;
    // The claimed length is cut to what is there: 200 claimed with 10 bytes left gives a 10-byte
    // value and an empty name, while 4 claimed leaves 6 bytes for the name.
    const std::size_t taken = value_size < rest_size ? value_size : rest_size;
    const std::span<const std::uint8_t> value(rest, taken);
    const std::string name(reinterpret_cast<const char*>(rest + taken), rest_size - taken);

    // A fixed time instead of the clock lets a failing input replay identically.
    const TimeWindow window = suggestion_window(UNIX_EPOCH_FILETIME + 5 * SUGGESTION_WINDOW_TICKS);
    std::vector<UsageEntry> entries;
    if (auto entry = decode_usage_value(type, value, window, name)) {
        entries.push_back(std::move(*entry));
        // The copy gives the sort two equal entries to order.
        entries.push_back(entries.front());
    }
    sort_usage_entries(entries);
    parse_guid_text(name);
    parse_usage_name(rot13(name));
    return 0;
}
