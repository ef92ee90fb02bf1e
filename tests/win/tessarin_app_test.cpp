// Tessarin.exe itself, started by the tests and watched from this process: the hidden main
// window, the tray icon and its menu, close requests, exit, two processes, portable start-up.
#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "support/fixture_process.hpp"
#include "support/paths.hpp"
#include "support/tessarin_process.hpp"

namespace {

constexpr wchar_t MAIN_CLASS[] = L"TessarinWebviewWindow";
constexpr wchar_t TRAY_CLASS[] = L"TessarinTrayIcon";
constexpr DWORD START_WAIT_MS = 20000;

struct Started {
    TessarinProcess run;
    HWND main = nullptr;
    HWND tray = nullptr;
};

// Starts Tessarin.exe and waits until setup has made the window and the tray icon.
void start_and_wait(Started& started) {
    start_tessarin(started.run, test_paths::tessarin_exe());
    started.tray = find_process_window(started.run.process_id, TRAY_CLASS, START_WAIT_MS);
    started.main = find_process_window(started.run.process_id, MAIN_CLASS, 1000);
    ASSERT_TRUE(started.tray) << started.run.standard_error();
    ASSERT_TRUE(started.main);
    // The window exists a moment before its icon is added.
    ASSERT_TRUE(eventually([&] { return tray_icon_present(started.tray, 1); }, START_WAIT_MS))
        << "no tray icon was added";
}

bool still_running(const TessarinProcess& run) {
    return WaitForSingleObject(run.process.get(), 0) == WAIT_TIMEOUT;
}

bool wait_visible(HWND window, bool visible) {
    for (int step = 0; step < 100; ++step) {
        if ((IsWindowVisible(window) != FALSE) == visible)
            return true;
        Sleep(50);
    }
    return false;
}

// The colour on the screen at the centre of `window`, brought to the front first: other tests'
// windows may lie above it.
COLORREF centre_colour(HWND window) {
    SetForegroundWindow(window);
    Sleep(300);
    RECT area{};
    GetWindowRect(window, &area);
    HDC screen = GetDC(nullptr);
    const COLORREF centre =
        GetPixel(screen, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
    ReleaseDC(nullptr, screen);
    return centre;
}

RECT monitor_area() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcMonitor;
}

TEST(TessarinApp, MainWindowIsHiddenFullScreenFramelessWithoutTaskbarButton) {
    Started started;
    ASSERT_NO_FATAL_FAILURE(start_and_wait(started));
    HWND main = started.main;
    EXPECT_FALSE(IsWindowVisible(main));
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(main, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(main, GWL_EXSTYLE));
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(ex_style & WS_EX_APPWINDOW);
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);
    wchar_t title[32] = {};
    GetWindowTextW(main, title, 32);
    EXPECT_STREQ(title, L"Tessarin");
    RECT area{};
    GetWindowRect(main, &area);
    const RECT monitor = monitor_area();
    EXPECT_TRUE(EqualRect(&area, &monitor));
    EXPECT_NE(GetPropW(main, L"OleDropTargetInterface"), nullptr) << "no drop target registered";
}

// Each showing, the first and those after a hide (which lets the window's drawing surface go),
// covers the monitor and is painted.
TEST(TessarinApp, TrayIconIsAddedAndItsClicksShowThePaintedWindowAgainAndAgain) {
    Started started;
    ASSERT_NO_FATAL_FAILURE(start_and_wait(started));
    EXPECT_FALSE(tray_icon_present(started.tray, 2));

    std::string output;
    const RECT monitor = monitor_area();
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE("showing " + std::to_string(showing));
        ASSERT_EQ(run_tray_driver(L"click", started.run.process_id, L"", output), 0u);
        ASSERT_TRUE(wait_visible(started.main, true));
        EXPECT_EQ(centre_colour(started.main), RGB(16, 23, 41));
        RECT area{};
        GetWindowRect(started.main, &area);
        EXPECT_TRUE(EqualRect(&area, &monitor));

        ASSERT_EQ(run_tray_driver(L"click", started.run.process_id, L"", output), 0u);
        EXPECT_TRUE(wait_visible(started.main, false));
    }
}

// Only a left-button release toggles: a double click, the middle button and the right button's
// release (which opens the menu) leave the window hidden; a left release after them still shows it.
TEST(TessarinApp, OnlyALeftReleaseOnTheIconToggles) {
    Started started;
    ASSERT_NO_FATAL_FAILURE(start_and_wait(started));
    const struct {
        const char* what;
        const wchar_t* command;
        const wchar_t* messages;
    } cases[] = {
        {"left double click", L"notify", L"203"},
        {"middle press and release", L"notify", L"207 208"},
        {"middle double click", L"notify", L"209"},
        {"right double click", L"notify", L"206"},
        {"right press and release, menu closed", L"dismiss", L""},
    };
    std::string output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run_tray_driver(c.command, started.run.process_id, c.messages, output), 0u);
        Sleep(300);
        EXPECT_FALSE(IsWindowVisible(started.main));
    }
    ASSERT_EQ(run_tray_driver(L"click", started.run.process_id, L"", output), 0u);
    EXPECT_TRUE(wait_visible(started.main, true));
}

TEST(TessarinApp, CloseRequestFromAnotherProcessHidesAndTheProcessStays) {
    Started started;
    ASSERT_NO_FATAL_FAILURE(start_and_wait(started));
    std::string output;
    ASSERT_EQ(run_tray_driver(L"choose", started.run.process_id, L"0", output), 0u);
    ASSERT_TRUE(wait_visible(started.main, true));

    SendMessageW(started.main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_visible(started.main, false));
    Sleep(500);
    EXPECT_TRUE(still_running(started.run));
    EXPECT_TRUE(IsWindow(started.main));
    EXPECT_TRUE(tray_icon_present(started.tray, 1));
}

TEST(TessarinApp, ExitInTheTrayMenuEndsWithZeroAndRemovesTheIcon) {
    Started started;
    ASSERT_NO_FATAL_FAILURE(start_and_wait(started));
    std::string output;
    ASSERT_EQ(run_tray_driver(L"choose", started.run.process_id, L"1", output), 0u);
    DWORD code = 99;
    ASSERT_TRUE(started.run.wait_exit(20000, code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(tray_icon_present(started.tray, 1));
}

TEST(TessarinApp, SecondProcessRunsWithItsOwnIcon) {
    Started first;
    ASSERT_NO_FATAL_FAILURE(start_and_wait(first));
    Started second;
    ASSERT_NO_FATAL_FAILURE(start_and_wait(second));
    EXPECT_NE(first.run.process_id, second.run.process_id);
    EXPECT_NE(first.tray, second.tray);
    EXPECT_TRUE(tray_icon_present(first.tray, 1));
    EXPECT_TRUE(tray_icon_present(second.tray, 1));
    EXPECT_TRUE(still_running(first.run));
}

// A copy of Tessarin.exe in a folder of its own, portable by its marker file.
struct PortableCopy {
    TempFolder folder;
    std::wstring exe;

    PortableCopy() {
        exe = folder.path() + L"\\Tessarin.exe";
        CopyFileW(test_paths::tessarin_exe().c_str(), exe.c_str(), FALSE);
        std::ofstream(std::filesystem::path(folder.path() + L"\\Tessarin.portable"));
    }
};

TEST(TessarinApp, PortableStartCreatesTheDataFolder) {
    PortableCopy copy;
    TessarinProcess run;
    ASSERT_NO_FATAL_FAILURE(start_tessarin(run, copy.exe));
    EXPECT_TRUE(find_process_window(run.process_id, TRAY_CLASS, START_WAIT_MS))
        << run.standard_error();
    EXPECT_TRUE(std::filesystem::is_directory(copy.folder.path() + L"\\Data"));
}

TEST(TessarinApp, PortableDataFolderThatCannotBeCreatedEndsStartUpWith101) {
    PortableCopy copy;
    // A file where the folder should be: the folder cannot be made.
    std::ofstream(std::filesystem::path(copy.folder.path() + L"\\Data")) << "in the way";
    TessarinProcess run;
    ASSERT_NO_FATAL_FAILURE(start_tessarin(run, copy.exe));
    DWORD code = 0;
    ASSERT_TRUE(run.wait_exit(START_WAIT_MS, code));
    EXPECT_EQ(code, 101u);
    EXPECT_NE(
        run.standard_error().find("Failed to setup app: error encountered during setup hook: "),
        std::string::npos)
        << run.standard_error();
    EXPECT_EQ(find_process_window(run.process_id, TRAY_CLASS, 0), nullptr);
}

} // namespace
