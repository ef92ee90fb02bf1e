// Suggestion collections running on several threads at once must all finish: each of them drives
// the shell's association, version, known-folder and shortcut interfaces, which the first run's
// overlapping `defaults` calls reach together.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>

#include "core/rot13.hpp"
#include "core/utf16.hpp"
#include "win/com_apartment.hpp"
#include "win/known_folder.hpp"
#include "win/suggestions.hpp"

#include "support/shortcut_file.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const wchar_t* USAGE_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                                     L"UserAssist\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count";
constexpr std::int64_t HOUR = 36000000000;
constexpr int THREADS = 8;
constexpr int ROUNDS = 25;
constexpr auto TIME_LIMIT = 180s;

const fs::path BASE = L"C:\\TessarinConcurrentSuggest";

std::int64_t now() {
    FILETIME time{};
    GetSystemTimePreciseAsFileTime(&time);
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                     time.dwLowDateTime);
}

void plant_usage(const std::string& decoded_name, std::uint32_t runs, std::int64_t last_run) {
    std::uint8_t data[72] = {};
    for (int i = 0; i < 4; ++i)
        data[4 + i] = static_cast<std::uint8_t>(runs >> (8 * i));
    for (int i = 0; i < 8; ++i)
        data[60 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(last_run) >> (8 * i));
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, USAGE_KEY,
                              utf8_to_wide(rot13(decoded_name)).c_str(), REG_BINARY, data,
                              sizeof data),
              ERROR_SUCCESS);
}

// Runs `work` ROUNDS times on each of THREADS threads at once and fails when they have not all
// finished in time. A hung thread cannot be joined, so the process then ends at once with the
// failure shown.
void run_at_once(const std::function<void()>& work) {
    std::mutex mutex;
    std::condition_variable finished;
    int remaining = THREADS * ROUNDS;
    std::vector<std::thread> threads;
    for (int index = 0; index < THREADS; ++index) {
        threads.emplace_back([&] {
            for (int round = 0; round < ROUNDS; ++round) {
                work();
                std::lock_guard lock(mutex);
                if (--remaining == 0)
                    finished.notify_all();
            }
        });
    }
    bool done = false;
    {
        std::unique_lock lock(mutex);
        done = finished.wait_for(lock, TIME_LIMIT, [&] { return remaining == 0; });
    }
    if (!done) {
        ADD_FAILURE() << remaining << " of " << THREADS * ROUNDS
                      << " collections had not finished after the time limit";
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
    }
    for (std::thread& thread : threads)
        thread.join();
}

class ConcurrentSuggestions : public testing::Test {
  protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, USAGE_KEY);
        const auto recent_text = known_folder_path(FOLDERID_Recent);
        ASSERT_TRUE(recent_text);
        recent = utf8_to_wide(*recent_text);
        fs::create_directories(recent);
        for (const auto& entry : fs::directory_iterator(recent))
            fs::remove_all(entry.path());
        fs::remove_all(BASE);
        for (int index = 0; index < 6; ++index) {
            const fs::path folder = BASE / ("Folder" + std::to_string(index));
            fs::create_directories(folder);
            make_shortcut(recent / ("Folder" + std::to_string(index) + ".lnk"), folder);
        }
        const std::int64_t recently = now() - HOUR;
        plant_usage("C:\\windows\\system32\\notepad.exe", 5, recently);
        plant_usage("C:\\windows\\regedit.exe", 4, recently);
        plant_usage("C:\\windows\\system32\\winecfg.exe", 3, recently);
    }

    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, USAGE_KEY);
        for (const auto& entry : fs::directory_iterator(recent))
            fs::remove_all(entry.path());
        fs::remove_all(BASE);
    }

    ComApartment apartment;
    fs::path recent;
};

TEST_F(ConcurrentSuggestions, OverlappingCollectionsAllFinishWithTheSameList) {
    const auto expected = collect_suggestions();
    ASSERT_GE(expected.size(), 6u);
    std::mutex mutex;
    std::vector<std::string> mismatches;
    run_at_once([&] {
        const auto list = collect_suggestions();
        bool same = list.size() == expected.size();
        for (std::size_t index = 0; same && index < list.size(); ++index)
            same = list[index].name == expected[index].name &&
                   list[index].path == expected[index].path &&
                   list[index].group_index == expected[index].group_index;
        if (!same) {
            std::lock_guard lock(mutex);
            mismatches.push_back(std::to_string(list.size()) + " suggestions");
        }
    });
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " collections differed, e.g. "
                                    << (mismatches.empty() ? "" : mismatches.front());
}

} // namespace
