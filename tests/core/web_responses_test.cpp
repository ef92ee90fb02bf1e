#include <gtest/gtest.h>

#include <string>

#include "core/asset_table.hpp"
#include "core/web_responses.hpp"

namespace {

// The files whose names carry a hash of their content are kept by the browser; the document,
// which names them, and every other file are asked for again.
TEST(AssetResponse, OnlyContentNamedFilesMayBeKept) {
    const AssetTable table = embedded_assets();
    ASSERT_FALSE(table.entries.empty());
    for (const AssetEntry& entry : table.entries) {
        const std::string path(entry.key);
        const HttpResponse response = asset_response(&table, path, "policy");
        ASSERT_EQ(response.status, 200) << path;
        const bool content_named = path.starts_with("/assets/index-");
        EXPECT_EQ(response.headers.at("Cache-Control"),
                  content_named ? "max-age=31536000, immutable" : "no-cache")
            << path;
    }
    EXPECT_EQ(asset_response(&table, "/", "policy").headers.at("Cache-Control"), "no-cache");
}

} // namespace
