/*
 * Compares the assets embedded in the program with the page build on disk, under
 * TESSARIN_PAGE_DIST. The first test fixes the order of the entries, the next two cover content
 * and lookup, and the last feeds decompress_asset damaged data. The page build must exist when
 * these tests run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/asset_table.hpp"

namespace {

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they are, which the byte comparison needs. A file that cannot
    // be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string only_file(const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(TESSARIN_PAGE_DIST) / "assets")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("index-") && name.ends_with(extension)) {
            names.push_back(name);
        }
    }
    // Two builds left in the folder give two matches, and then neither name is picked.
    return names.size() == 1 ? "/assets/" + names[0] : "";
}

TEST(EmbeddedAssets, HoldTheFourFilesOfThePageBuildInOrder) {
    const AssetTable table = embedded_assets();
    const std::vector<std::string> expected = {"/index.html", only_file(".css"), only_file(".js"),
                                               "/ornil.svg"};
    ASSERT_EQ(table.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.entries[i].key, expected[i]);
    }
}

TEST(EmbeddedAssets, DecompressByteForByteToThePageBuild) {
    const AssetTable table = embedded_assets();
    for (const AssetEntry& entry : table.entries) {
        // The key's leading slash is cut off, since joining a path that starts at the root would
        // discard the folder before it.
        const std::string file =
            read_file(std::filesystem::path(TESSARIN_PAGE_DIST) / std::string(entry.key.substr(1)));
        // Catches a missing file, which read_file gives as empty.
        ASSERT_FALSE(file.empty()) << entry.key;
        // Content may outgrow its file by at most 15 bytes.
        EXPECT_LT(entry.content.size(), file.size() + 16) << entry.key;
        const auto loaded = load_asset(table, entry.key);
        ASSERT_TRUE(loaded.has_value()) << entry.key;
        EXPECT_EQ(*loaded, file) << entry.key;
    }
}

TEST(EmbeddedAssets, RootIsTheDocumentAndOtherPathsAreNotFound) {
    const AssetTable table = embedded_assets();
    EXPECT_EQ(load_asset(table, "/"), load_asset(table, "/index.html"));
    for (const char* path : {"", "index.html", "/INDEX.HTML", "/index.html/", "/assets/", "/x"}) {
        EXPECT_EQ(find_asset(table, path), nullptr) << path;
        EXPECT_FALSE(load_asset(table, path).has_value()) << path;
    }
}

TEST(AssetDecompression, RejectsCorruptAndTruncatedContent) {
    const AssetTable table = embedded_assets();
    // Index 2 is the script, by the order checked in the first test.
    const AssetEntry& script = table.entries[2];
    ASSERT_GT(script.content.size(), 8u);

    const AssetEntry truncated{script.key, script.content.first(script.content.size() / 2)};
    EXPECT_FALSE(decompress_asset(truncated).has_value());

    std::vector<std::uint8_t> trailing(script.content.begin(), script.content.end());
    // One byte after the complete content must be enough for a refusal.
    trailing.push_back(0);
    EXPECT_FALSE(decompress_asset(AssetEntry{script.key, trailing}).has_value());

    const std::vector<std::uint8_t> garbage(64, 0xFF);
    EXPECT_FALSE(decompress_asset(AssetEntry{"/g", garbage}).has_value());
}

} // namespace
