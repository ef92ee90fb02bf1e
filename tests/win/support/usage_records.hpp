#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Usage records as the shell keeps them, for planting in the test prefix's registry.

// Below HKEY_CURRENT_USER; its values are named by the ROT13 of the program path.
inline constexpr const wchar_t* USAGE_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
    L"UserAssist\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count";

// The system time now as a FILETIME count.
std::int64_t filetime_now();

// A record's value of `size` bytes: the run count at byte 4 and the last run at byte 60, little
// endian, cut off where the value ends; zero elsewhere.
std::vector<std::uint8_t> usage_data(std::uint32_t runs, std::int64_t last_run,
                                     std::size_t size = 72);
