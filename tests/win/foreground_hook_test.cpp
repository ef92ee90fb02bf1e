// Wine never delivers EVENT_SYSTEM_FOREGROUND, so these tests call the hook procedure the way the
// system would, with real windows of fixture processes.
#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "core/recent_windows_list.hpp"
#include "support/fixture_process.hpp"
#include "support/window_ids.hpp"
#include "win/open_windows.hpp"
#include "win/recent_windows.hpp"

namespace {

// The temporary from lock() lives until the returned copy is made, so the tests compare snapshots
// and not the live list.
std::vector<std::string> recent_ids() {
    return *RECENT_WINDOWS.lock();
}

} // namespace

TEST(ForegroundHook, RecordsOtherProcessesWindowsMostRecentFirst) {
    TempFolder folder;
    auto fixture = start_fixture(folder.copy_fixture(L"hooked.exe"),
                                 {L"--window", L"--title=A", L"--window", L"--title=B"});
    ASSERT_TRUE(fixture);
    // The sequence A, B, A must leave A before B. The count below shows that a repeated window
    // moves to the front and is not entered twice.
    activated(fixture->windows[0]);
    activated(fixture->windows[1]);
    activated(fixture->windows[0]);
    auto ids = recent_ids();
    // The list belongs to the whole process and may still hold windows of earlier tests, so only a
    // lower bound is certain.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], id_of(*fixture, 0));
    EXPECT_EQ(ids[1], id_of(*fixture, 1));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id_of(*fixture, 0)), 1);

    // The test's own window and a handle that names no window change nothing.
    HWND own = CreateWindowExW(0, L"STATIC", L"Own", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
    const auto recorded = recent_ids();
    activated(own);
    activated(reinterpret_cast<HWND>(0x7FFFFFF0));
    activated(nullptr);
    EXPECT_EQ(recent_ids(), recorded);
    DestroyWindow(own);
}

TEST(ForegroundHook, OpenWindowsFollowRealForegroundChanges) {
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"ordered.exe");
    auto fixture = start_fixture(exe, {L"--window", L"--title=First", L"--window",
                                       L"--title=Second", L"--window", L"--title=Never active"});
    ASSERT_TRUE(fixture);
    const std::string target = narrow(exe);
    const auto enumeration = ids_of(windows_of_targets({target}).at(target));
    ASSERT_EQ(enumeration.size(), 3u);

    // Window 0 and then window 1 come to the front, so the expected order is 1, 0 and last window
    // 2, which was never active.
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        ASSERT_TRUE(SetForegroundWindow(fixture->windows[index]));
        // The foreground change of another process's window may take effect later, so it is
        // awaited before the hook procedure is called with it.
        ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == fixture->windows[index]; }));
        activated(GetForegroundWindow());
    }
    const auto ordered = ids_of(windows_of_targets({target}).at(target));
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0], id_of(*fixture, 1));
    EXPECT_EQ(ordered[1], id_of(*fixture, 0));
    EXPECT_EQ(ordered[2], id_of(*fixture, 2));

    // The real foreground window is still window 1. That window 0 now leads shows that the order
    // follows the recorded activations.
    activated(fixture->windows[0]);
    const auto reordered = ids_of(windows_of_targets({target}).at(target));
    EXPECT_EQ(reordered[0], id_of(*fixture, 0));
    EXPECT_EQ(reordered[1], id_of(*fixture, 1));
}

TEST(ForegroundHook, KeepsTheLatest64) {
    TempFolder folder;
    std::vector<std::wstring> arguments;
    // One window more than the list holds. They are hidden, which does not keep them from being
    // recorded.
    for (int i = 0; i < 65; ++i) {
        arguments.insert(arguments.end(),
                         {L"--window", L"--title=W" + std::to_wstring(i), L"--show=hide"});
    }
    auto fixture = start_fixture(folder.copy_fixture(L"many.exe"), arguments);
    ASSERT_TRUE(fixture);
    for (HWND hwnd : fixture->windows) {
        activated(hwnd);
    }
    const auto ids = recent_ids();
    ASSERT_EQ(ids.size(), 64u);
    // Windows 0 to 64 were activated in turn: 64 is the newest, and 0 was pushed out, which leaves
    // 1 as the oldest.
    EXPECT_EQ(ids.front(), id_of(*fixture, 64));
    EXPECT_EQ(ids.back(), id_of(*fixture, 1));
}
