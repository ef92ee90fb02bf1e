/*
 * Produces the timestamps and raw bytes of usage records.
 */
#include "support/usage_records.hpp"

#include <windows.h>

std::int64_t filetime_now() {
    FILETIME time{};
    GetSystemTimePreciseAsFileTime(&time);
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                     time.dwLowDateTime);
}

std::vector<std::uint8_t> usage_data(std::uint32_t runs, std::int64_t last_run, std::size_t size) {
    std::vector<std::uint8_t> data(size, 0);
    // Runs of 0x0102 put 02 at byte 4 and 01 at byte 5; a size of 5 keeps only the 02.
    for (int i = 0; i < 4 && 4 + i < static_cast<int>(size); ++i)
        data[4 + i] = static_cast<std::uint8_t>(runs >> (8 * i));
    for (int i = 0; i < 8 && 60 + i < static_cast<int>(size); ++i)
        data[60 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(last_run) >> (8 * i));
    return data;
}
