// Tessarin.exe with the browser it starts itself (Debian's Chromium under Wine): the browser's
// X windows, read with the X tools, follow the window "main" through start-up, the tray menu
// and close requests, while the page keeps running.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "support/fixture_process.hpp"
#include "support/paths.hpp"
#include "support/tessarin_process.hpp"

namespace {

constexpr wchar_t TRAY_CLASS[] = L"TessarinTrayIcon";
constexpr wchar_t MAIN_CLASS[] = L"TessarinWebviewWindow";
constexpr DWORD PAGE_WAIT_MS = 60000;

// Prints the screen's size, then one line per X window of the process: map state and geometry.
constexpr wchar_t X_STATE_SCRIPT[] =
    LR"({ xdotool getdisplaygeometry; for w in $(xdotool search --pid "$1"); do xwininfo -id "$w" |
awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2}
/Height:/{h=$2} /Map State:/{m=$3} END{print m, x, y, w, h}'; done; } >"$0.part" &&
mv "$0.part" "$0")";

struct XWindow {
    std::string map_state;
    long x = 0, y = 0, width = 0, height = 0;
};

struct XState {
    long screen_width = 0, screen_height = 0;
    std::vector<XWindow> windows;

    bool covers_screen() const {
        for (const XWindow& window : windows)
            if (window.map_state == "IsViewable" && window.x <= 0 && window.y <= 0 &&
                window.x + window.width >= screen_width &&
                window.y + window.height >= screen_height)
                return true;
        return false;
    }
    // The page's window exists (a large one) and no window of the browser can be seen.
    bool page_hidden() const {
        bool page_window = false;
        for (const XWindow& window : windows) {
            if (window.map_state == "IsViewable")
                return false;
            page_window = page_window || (window.width > 100 && window.height > 100);
        }
        return page_window;
    }
};

std::string read_file(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool run_shell(const std::vector<std::wstring>& arguments) {
    std::wstring line = L"/bin/sh";
    for (const std::wstring& argument : arguments)
        line += L" " + quote_argument(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// The X windows of a Linux process, read by a shell (Wine cannot wait for one, so its answer
// comes through a file under /tmp).
XState x_state(const std::string& pid) {
    static int counter = 0;
    const std::wstring name = L"tessarin-x-state-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++);
    const std::wstring windows_path = L"Z:\\tmp\\" + name;
    XState state;
    if (!run_shell({L"-c", X_STATE_SCRIPT, L"/tmp/" + name, std::wstring(pid.begin(), pid.end())}))
        return state;
    for (int step = 0; step < 200 && !std::filesystem::exists(windows_path); ++step)
        Sleep(50);
    std::istringstream lines(read_file(windows_path));
    std::error_code ignored;
    std::filesystem::remove(windows_path, ignored);
    lines >> state.screen_width >> state.screen_height;
    XWindow window;
    while (lines >> window.map_state >> window.x >> window.y >> window.width >> window.height)
        state.windows.push_back(window);
    return state;
}

template <class Condition>
bool wait_x_state(const std::string& pid, Condition condition, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (!condition(x_state(pid))) {
        if (GetTickCount() - start > timeout_ms)
            return false;
        Sleep(200);
    }
    return true;
}

// A folder under /tmp, which both sides name (Z: is the Unix root). Chromium leaves links in
// its profile that the C++ library cannot remove under Wine, so a shell removes the folder.
class UnixScratch {
  public:
    UnixScratch()
        : unix_("/tmp/tessarin-view-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount())) {
        for (char c : unix_)
            windows_ += c == '/' ? L'\\' : static_cast<wchar_t>(c);
        windows_ = L"Z:" + windows_;
        std::filesystem::create_directories(windows_);
    }
    ~UnixScratch() {
        run_shell({L"-c", L"rm -rf \"$0\"", std::wstring(unix_.begin(), unix_.end())});
        for (int step = 0; step < 200 && std::filesystem::exists(windows_); ++step)
            Sleep(50);
    }
    UnixScratch(const UnixScratch&) = delete;
    UnixScratch& operator=(const UnixScratch&) = delete;

    const std::wstring& path() const { return windows_; }

  private:
    std::string unix_;
    std::wstring windows_;
};

// A portable copy of Tessarin.exe whose browser is Debian's Chromium with its profile in the
// copy's data folder; the browser is ended with the object if the host has not ended it.
struct PortableHost {
    UnixScratch folder;
    std::wstring exe;
    std::wstring pid_file;

    PortableHost() {
        exe = folder.path() + L"\\Tessarin.exe";
        pid_file = folder.path() + L"\\Data\\tessarin-browser.pid";
        CopyFileW(test_paths::tessarin_exe().c_str(), exe.c_str(), FALSE);
        std::ofstream(std::filesystem::path(folder.path() + L"\\Tessarin.portable"));
    }
    ~PortableHost() {
        const std::string pid = noted_pid();
        if (!pid.empty())
            run_shell({L"-c", L"kill -TERM \"$0\"", std::wstring(pid.begin(), pid.end())});
    }
    PortableHost(const PortableHost&) = delete;
    PortableHost& operator=(const PortableHost&) = delete;

    void start(TessarinProcess& run, const std::wstring& arguments) const {
        SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", nullptr);
        SetEnvironmentVariableW(L"TESSARIN_BROWSER", L"/usr/bin/chromium --no-sandbox");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::wstring line = quote_argument(exe) + L" " + arguments;
        ASSERT_TRUE(CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder.path().c_str(), &startup, &info))
            << GetLastError();
        CloseHandle(info.hThread);
        run.process = UniqueHandle(info.hProcess);
        run.process_id = info.dwProcessId;
        ASSERT_TRUE(find_process_window(run.process_id, TRAY_CLASS, 20000));
    }

    // The process id the browser's shell noted, once it has written it whole.
    std::string noted_pid() const {
        const std::string text = read_file(pid_file);
        if (text.empty() || text.back() != '\n')
            return {};
        return text.substr(0, text.size() - 1);
    }

    std::string browser_pid() const {
        std::string pid = noted_pid();
        for (int step = 0; step < 200 && pid.empty(); ++step) {
            Sleep(50);
            pid = noted_pid();
        }
        return pid;
    }
};

// True once the page's `ready` has applied the default hot key, which this process then
// cannot register.
bool wait_hotkey_taken(DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout_ms) {
        if (!RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_SPACE))
            return true;
        UnregisterHotKey(nullptr, 1);
        Sleep(200);
    }
    return false;
}

void choose_in_tray(DWORD process_id, const wchar_t* index) {
    std::string output;
    ASSERT_EQ(run_tray_driver(L"choose", process_id, index, output), 0u) << output;
}

void exit_from_tray(TessarinProcess& run, const PortableHost& host) {
    ASSERT_NO_FATAL_FAILURE(choose_in_tray(run.process_id, L"1"));
    DWORD code = 99;
    ASSERT_TRUE(run.wait_exit(30000, code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(std::filesystem::exists(host.pid_file)) << "the browser did not end";
}

const auto covers_screen = [](const XState& state) {
    return state.covers_screen();
};
const auto page_hidden = [](const XState& state) {
    return state.page_hidden();
};

TEST(BrowserView, FollowsTheMainWindowFromStartToExit) {
    PortableHost host;

    // First run: the page starts hidden, and its first-run `ready` shows the launcher.
    {
        TessarinProcess run;
        ASSERT_NO_FATAL_FAILURE(host.start(run, L""));
        const std::string pid = host.browser_pid();
        ASSERT_FALSE(pid.empty()) << "no browser process id noted";
        EXPECT_TRUE(wait_x_state(pid, covers_screen, PAGE_WAIT_MS));
        HWND main = find_process_window(run.process_id, MAIN_CLASS, 0);
        ASSERT_TRUE(main);
        SendMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(wait_x_state(pid, page_hidden, 10000));
        ASSERT_NO_FATAL_FAILURE(exit_from_tray(run, host));
    }

    // Started in the background with a stored layout: the page runs to `ready` unseen.
    TessarinProcess run;
    ASSERT_NO_FATAL_FAILURE(host.start(run, L"--background"));
    const std::string pid = host.browser_pid();
    ASSERT_FALSE(pid.empty()) << "no browser process id noted";
    ASSERT_TRUE(wait_hotkey_taken(PAGE_WAIT_MS)) << "the page's start-up did not complete";
    EXPECT_TRUE(wait_x_state(pid, page_hidden, 10000));
    Sleep(1000);
    EXPECT_TRUE(x_state(pid).page_hidden()) << "the browser showed itself again";

    ASSERT_NO_FATAL_FAILURE(choose_in_tray(run.process_id, L"0"));
    EXPECT_TRUE(wait_x_state(pid, covers_screen, 10000));

    HWND main = find_process_window(run.process_id, MAIN_CLASS, 0);
    ASSERT_TRUE(main);
    SendMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_x_state(pid, page_hidden, 10000));

    ASSERT_NO_FATAL_FAILURE(choose_in_tray(run.process_id, L"0"));
    EXPECT_TRUE(wait_x_state(pid, covers_screen, 10000)) << "shown a second time";
    ASSERT_NO_FATAL_FAILURE(exit_from_tray(run, host));
}

} // namespace
