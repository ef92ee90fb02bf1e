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

#include <objbase.h>

#include "core/rot13.hpp"
#include "core/utf16.hpp"
#include "win/com_apartment.hpp"
#include "win/suggestions.hpp"

#include "support/shortcut_file.hpp"
#include "support/suggestion_sources.hpp"
#include "support/usage_records.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// FILETIME counts in ticks of 100 nanoseconds, so one hour is 3600 seconds times 10,000,000 ticks.
// The product does not fit in 32 bits.
constexpr std::int64_t HOUR = 36000000000;
constexpr int THREADS = 8;
constexpr int ROUNDS = 25;
constexpr auto TIME_LIMIT = 180s;

const fs::path BASE = L"C:\\TessarinConcurrentSuggest";

// Value names under this key are stored in rot13, so callers pass the readable path and it is
// encoded here: "C:\windows" becomes "P:\jvaqbjf", with only the letters changed.
void plant_usage(const std::string& decoded_name, std::uint32_t runs, std::int64_t last_run) {
    const std::vector<std::uint8_t> data = usage_data(runs, last_run);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, USAGE_KEY,
                              utf8_to_wide(rot13(decoded_name)).c_str(), REG_BINARY, data.data(),
                              static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

// Runs `work` ROUNDS times on each of THREADS threads at once and fails when they have not all
// finished in time. A hung thread cannot be joined, so the process then ends at once with the
// failure shown.
void run_at_once(const std::function<void()>& work) {
    // Guards `remaining`. The threads hold these locals by reference, which works because this
    // function either joins them all or ends the process.
    std::mutex mutex;
    std::condition_variable finished;
    // Counts rounds, not threads: 8 * 25 = 200 calls of `work` must return before the wait can
    // succeed.
    int remaining = THREADS * ROUNDS;
    std::vector<std::thread> threads;
    for (int index = 0; index < THREADS; ++index) {
        threads.emplace_back([&] {
            for (int round = 0; round < ROUNDS; ++round) {
                work();
                // Taken only after work() has returned. Holding it during the call would run the
                // collections one after another and test no overlap.
                std::lock_guard lock(mutex);
                if (--remaining == 0)
                    finished.notify_all();
            }
        });
    }
    bool done = false;
    {
        std::unique_lock lock(mutex);
        // The predicate is checked before the first wait and after every wake, so a finish that
        // came early is not missed and a spurious wake does not count as one.
        done = finished.wait_for(lock, TIME_LIMIT, [&] { return remaining == 0; });
    }
    if (!done) {
        ADD_FAILURE() << remaining << " of " << THREADS * ROUNDS
                      << " collections had not finished after the time limit";
        // TerminateProcess skips the C runtime's own flushing, so the failure text would be lost
        // if it were still buffered.
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
    }
    for (std::thread& thread : threads)
        thread.join();
}

class ConcurrentSuggestions : public testing::Test {
  protected:
    void SetUp() override {
        recent = recent_items_folder();
        ASSERT_FALSE(recent.empty());
        // Clears before planting too, since a run ended by TerminateProcess never reaches
        // TearDown.
        clear_suggestion_sources(recent, BASE);
        for (int index = 0; index < 6; ++index) {
            const fs::path folder = BASE / ("Folder" + std::to_string(index));
            fs::create_directories(folder);
            make_shortcut(recent / ("Folder" + std::to_string(index) + ".lnk"), folder);
        }
        const std::int64_t recently = filetime_now() - HOUR;
        plant_usage("C:\\windows\\system32\\notepad.exe", 5, recently);
        plant_usage("C:\\windows\\regedit.exe", 4, recently);
        plant_usage("C:\\windows\\system32\\winecfg.exe", 3, recently);
    }

    void TearDown() override { clear_suggestion_sources(recent, BASE); }

    ComApartment apartment;
    fs::path recent;
};

TEST_F(ConcurrentSuggestions, OverlappingCollectionsAllFinishWithTheSameList) {
    const auto expected = collect_suggestions();
    // The six planted folders set the minimum. Without it, lists that are all empty would compare
    // equal and pass.
    ASSERT_GE(expected.size(), 6u);
    std::mutex mutex;
    std::vector<std::string> mismatches;
    // The threads only read `expected`; differences are gathered under a lock and judged on the
    // test's own thread after the join.
    run_at_once([&] {
        const auto list = collect_suggestions();
        // Sizes are compared first, so the index stays within both lists, and the loop stops at
        // the first difference.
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
