#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One embedded page file: its absolute request path and its bytes, brotli-compressed at build
// time.
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> content;
};

// The embedded page files and the script hashes that the content security policy admits.
struct AssetTable {
    std::span<const AssetEntry> entries;
    std::vector<std::string> global_script_hashes;
    std::map<std::string, std::vector<std::string>> page_script_hashes;
};

// The table of the page build compiled into the program, with its policy hashes. Generated at
// build time into the library tessarin_assets.
AssetTable embedded_assets();

// The entry whose key equals `path`, or null.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// The decompressed bytes of `entry`, or none when its content does not decode.
std::optional<std::string> decompress_asset(const AssetEntry& entry);

// The file served for `path`, decompressed: "/" names "/index.html". None when the table has no
// such file.
std::optional<std::string> load_asset(const AssetTable& table, std::string_view path);
