/*
 * Checks where the program keeps its data: in a "Data" folder beside the executable when a marker
 * file stands there, otherwise in a folder under the roaming path. The fixture builds a real
 * folder on disk, because the marker rule depends on file types and links. The remaining tests
 * pass plain paths and touch no fixture. An absent result is expressed as std::nullopt throughout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/data_folder_rules.hpp"

namespace {

namespace fs = std::filesystem;

// A fresh folder holding a pretend executable, removed at the end.
class ExecutableFolder : public ::testing::Test {
  protected:
    // The process id and test name keep tests running in parallel processes out of each other's
    // folders. Removing first clears anything an earlier run with the same id left behind.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tessarin-data-rules-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The temporary stream is destroyed at the end of the statement, so the file is written
        // and closed before the test body runs.
        std::ofstream(folder_ / "Tessarin.exe") << "MZ";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path exe() const { return folder_ / "Tessarin.exe"; }
    fs::path marker() const { return folder_ / "Tessarin.portable"; }

    fs::path folder_;
};

// What stands at the marker's path decides: a file, empty or not, makes the copy portable; nothing,
// a folder or a link to a folder leaves it installed.
TEST_F(ExecutableFolder, WhatStandsAtTheMarkerPath) {
    const struct {
        const char* what;
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer; what they need arrives as parameters.
        void (*plant)(const fs::path& marker, const fs::path& folder);
        bool portable;
    } cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}, false},
        {"an empty file",
         [](const fs::path& marker, const fs::path&) { std::ofstream(marker).close(); }, true},
        {"a file with content",
         [](const fs::path& marker, const fs::path&) {
             std::ofstream(marker) << "anything at all\n";
         },
         true},
        {"a folder", [](const fs::path& marker, const fs::path&) { fs::create_directory(marker); },
         false},
        {"a link to a folder",
         [](const fs::path& marker, const fs::path& folder) {
             fs::create_directory(folder / "dir");
             fs::create_directory_symlink(folder / "dir", marker);
         },
         false},
    };
    for (const auto& c : cases) {
        // Rows share one folder, so what the previous row planted must go first. remove_all
        // deletes a symbolic link itself and does not follow it.
        fs::remove_all(marker());
        fs::remove_all(folder_ / "dir");
        c.plant(marker(), folder_);
        const std::optional<fs::path> expected =
            c.portable ? std::optional<fs::path>(folder_ / "Data") : std::nullopt;
        EXPECT_EQ(portable_data_dir_beside(exe()), expected) << c.what;
    }
}

TEST_F(ExecutableFolder, LinksAreFollowed) {
    std::ofstream(folder_ / "real-marker").close();
    fs::create_symlink(folder_ / "real-marker", marker());
    EXPECT_EQ(portable_data_dir_beside(exe()), folder_ / "Data");
    // The link itself still exists here, so a check that did not follow it would wrongly find a
    // marker.
    fs::remove(folder_ / "real-marker"); // now dangling
    EXPECT_EQ(portable_data_dir_beside(exe()), std::nullopt);
}

// A marker in a subfolder does not affect the executable above it, yet does count for an
// executable in that same subfolder.
TEST_F(ExecutableFolder, TheMarkerIsLookedForBesideTheExecutableOnly) {
    fs::create_directory(folder_ / "sub");
    std::ofstream(folder_ / "sub" / "Tessarin.portable").close();
    EXPECT_EQ(portable_data_dir_beside(exe()), std::nullopt);
    EXPECT_EQ(portable_data_dir_beside(folder_ / "sub" / "Tessarin.exe"), folder_ / "sub" / "Data");
}

// Both paths have an empty parent, so there is no folder in which to look for a marker.
TEST(DataFolderRules, AnExecutableWithoutParentHasNoPortableFolder) {
    EXPECT_EQ(portable_data_dir_beside("Tessarin.exe"), std::nullopt);
    EXPECT_EQ(portable_data_dir_beside(""), std::nullopt);
}

TEST(DataFolderRules, SimulationFolderPrefersThePortableFolder) {
    EXPECT_EQ(simulation_data_dir(fs::path("/x/Data"), fs::path("/home/u/roaming")),
              fs::path("/x/Data"));
    EXPECT_EQ(simulation_data_dir(std::nullopt, fs::path("/home/u/roaming")),
              fs::path("/home/u/roaming/com.calvidore.tessarin"));
    EXPECT_EQ(simulation_data_dir(std::nullopt, std::nullopt), std::nullopt);
    // An empty roaming path counts as none; joining onto it would otherwise give a path relative
    // to the current folder.
    EXPECT_EQ(simulation_data_dir(std::nullopt, fs::path()), std::nullopt);
    EXPECT_EQ(UNKNOWN_PATH_ERROR, "unknown path");
}

} // namespace
