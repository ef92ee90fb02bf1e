// A program of its own: breaking RECENT_WINDOWS lasts for the rest of the process.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "core/recent_windows_list.hpp"
#include "support/fixture_process.hpp"
#include "support/window_ids.hpp"
#include "win/open_windows.hpp"
#include "win/recent_windows.hpp"

// Checks that an exception thrown while RECENT_WINDOWS is locked makes the list unusable for good,
// and that windows_of_targets then answers in plain enumeration order. The order is read before
// any activation, so it can serve as the expected answer after the break.
TEST(BrokenRecentWindows, StopRecordingAndLeaveListsInEnumerationOrder) {
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"broken.exe");
    auto fixture = start_fixture(exe, {L"--window", L"--title=One", L"--window", L"--title=Two",
                                       L"--window", L"--title=Three"});
    ASSERT_TRUE(fixture);
    const std::string target = narrow(exe);
    const auto enumeration = ids_of(windows_of_targets({target}).at(target));
    ASSERT_EQ(enumeration.size(), 3u);

    // Recorded before the break: were the list still used, this window would come first.
    HWND last = nullptr;
    // Ids are built from process id and handle, so the handle behind the last id is found by
    // rebuilding each one.
    for (HWND hwnd : fixture->windows) {
        if (window_id(fixture->process_id, reinterpret_cast<std::uintptr_t>(hwnd)) ==
            enumeration.back()) {
            last = hwnd;
        }
    }
    ASSERT_NE(last, nullptr);
    activated(last);
    EXPECT_THROW(
        {
            const auto recent = RECENT_WINDOWS.lock();
            throw std::runtime_error("abandoned under the lock");
        },
        std::runtime_error);
    activated(fixture->windows[0]);
    activated(fixture->windows[1]);
    EXPECT_FALSE(RECENT_WINDOWS.lock().usable());
    EXPECT_EQ(ids_of(windows_of_targets({target}).at(target)), enumeration);
}
