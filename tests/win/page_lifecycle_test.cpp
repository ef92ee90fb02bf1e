/*
 * Checks the page's `ready`, `launch` and `reset_layout` commands, partly in this process and
 * partly in child processes. A parent test puts its parameters in environment variables, copies
 * the program into a fresh folder through ChildRun and runs one LifecycleChild case there. The
 * child checks answers, window and files itself, and the parent sees its exit code and, in one
 * test, the file it left. The Launch tests run here against the shared test application, whose
 * window each test shows first and hides afterwards.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include "app/apply_hotkey.hpp"
#include "app/first_run_files.hpp"
#include "app/page_lifecycle.hpp"
#include "core/command_args.hpp"
#include "core/utf16.hpp"
#include "support/child_case.hpp"
#include "support/hkcu_sandbox.hpp"
#include "support/hotkey_support.hpp"
#include "support/paths.hpp"

// `ready`, `launch` and `reset_layout` with real windows, processes and files. What depends on
// the command line or on portable mode runs in a copy of this program started with the switches
// in a temporary folder (with the portable marker, so the simulation files land in its "Data"
// folder); such child cases skip themselves unless the variable below names them.

namespace {

constexpr const wchar_t* child_variable = L"TESSARIN_LIFECYCLE_CHILD";

namespace fs = std::filesystem;

// Gives empty text for a variable that is unset, empty or too long. On success the API returns the
// length without the terminator, so 511 characters still fit; for 512 it returns the needed size,
// 513, which the range check turns away.
std::wstring environment(const wchar_t* name) {
    wchar_t buffer[512] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, 512);
    return length > 0 && length < 512 ? std::wstring(buffer, length) : std::wstring();
}

bool child_case(const wchar_t* name) {
    return environment(child_variable) == name;
}

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparisons need. A
// file that can't be opened reads as empty text.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// In a child this is the temporary folder that ChildRun made, because the program was copied
// there, so the paths built on it stay apart from the parent's.
fs::path own_folder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

fs::path data_folder() {
    return own_folder() / L"Data";
}

// The name holds the ID of the calling process, so it is right only inside the process that calls
// reset_layout. That is why the child cases check the backup themselves and the parent does not.
fs::path backup_path() {
    return data_folder() / (L"layout-backup-" + std::to_wstring(GetCurrentProcessId()) + L".json");
}

// A copy of this program in a folder of its own, run as one child case.
class ChildRun {
  public:
    explicit ChildRun(bool portable) {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        // Process ID and counter together keep folders apart, both between test programs running
        // at once and between several ChildRun objects in one of them, for example "-4120-0" and
        // then "-4120-1".
        folder_ =
            fs::path(temp) / (L"tessarin-lifecycle-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(counter_++));
        fs::create_directories(folder_);
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        fs::copy_file(self, folder_ / L"child.exe");
        if (portable)
            write_file(folder_ / L"Tessarin.portable", "");
    }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
    ~ChildRun() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do. A file still in use then just leaves the folder behind.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Runs the child case with the switches; its exit code (0 when all its checks passed). A
    // case that did not run to its end fails the calling test.
    int run(const wchar_t* name, const std::vector<std::wstring>& switches) {
        // The variable is set in this process for the child to inherit, and removed right after
        // the run so that LifecycleChild cases in this process go on skipping themselves.
        SetEnvironmentVariableW(child_variable, name);
        const ChildCase child = run_child_case((folder_ / L"child.exe").wstring(),
                                               std::wstring(L"LifecycleChild.") + name, switches);
        SetEnvironmentVariableW(child_variable, nullptr);
        EXPECT_TRUE(child.completed) << "the child case did not run: " << wide_to_string(name);
        return child.exit_code;
    }
    fs::path data() const { return folder_ / L"Data"; }

  private:
    static inline int counter_ = 0;
    fs::path folder_;
};

// --- child cases ---

class LifecycleChild : public testing::Test {
  protected:
    // Skipping here also skips the test body, so a normal run never gets as far as the test
    // application. When the variable is set, each body still compares its own name and skips if
    // another case was asked for.
    void SetUp() override {
        if (environment(child_variable).empty())
            GTEST_SKIP() << "runs only in a child started by the lifecycle tests";
        test_app = &hotkey_test_app();
    }
    bool visible() const { return IsWindowVisible(test_app->window) != FALSE; }
    Answer call_ready(const std::string& hotkey, bool first_run,
                      std::optional<CountsPair> imported = std::nullopt) {
        return ready(*test_app->app, *test_app->main, ReadyArgs{hotkey, imported, first_run});
    }
    Answer call_reset(std::optional<std::string> saved) {
        return reset_layout(*test_app->app, ResetLayoutArgs{std::move(saved)});
    }
    HotkeyTestApp* test_app = nullptr;
};

// Parameters: TESSARIN_HOTKEY, TESSARIN_FIRST_RUN (1 or 0), TESSARIN_EXPECT (APPLIED,VISIBLE as
// two digits).
TEST_F(LifecycleChild, Ready) {
    if (!child_case(L"Ready"))
        GTEST_SKIP();
    const Answer answer = call_ready(wide_to_string(environment(L"TESSARIN_HOTKEY")),
                                     environment(L"TESSARIN_FIRST_RUN") == L"1");
    const std::wstring expect = environment(L"TESSARIN_EXPECT");
    // Stops the case here when the parameter is missing or malformed, since both digits are
    // indexed below. "10" means that `ready` answers "true" and the window stays hidden.
    ASSERT_EQ(expect.size(), 2u);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, expect[0] == L'1' ? "true" : "false");
    EXPECT_EQ(visible(), expect[1] == L'1');
    // Not simulating: no result file, and no first-run reset.
    EXPECT_FALSE(fs::exists(data_folder() / L"first-run-result.json"));
    // Without the simulation switch a reset answers "false" even though a layout is given, and
    // writes no backup.
    EXPECT_EQ(call_reset("layout").text, "false");
    EXPECT_FALSE(fs::exists(backup_path()));
}

TEST_F(LifecycleChild, SimulatedResultFile) {
    if (!child_case(L"SimulatedResultFile"))
        GTEST_SKIP();
    // The first call applies its hotkey and passes imported counts; both must show up in the file.
    EXPECT_EQ(call_ready("Ctrl+Alt+F7", true, CountsPair{3, 2}).text, "true");
    EXPECT_EQ(read_file(data_folder() / L"first-run-result.json"),
              R"({"hotkey":true,"imported":[3,2]})");
    // A bare Space is refused as a hotkey. The second call must replace the file's content as a
    // whole, so the counts 3 and 2 from the first call turn into null.
    EXPECT_EQ(call_ready("Space", false).text, "false");
    EXPECT_EQ(read_file(data_folder() / L"first-run-result.json"),
              R"({"hotkey":false,"imported":null})");
    // The parent passes --background, yet the window is visible: the first call was a first run
    // and the second could not apply its hotkey, and either one is enough to show it.
    EXPECT_TRUE(visible());
}

TEST_F(LifecycleChild, SimulatedReset) {
    if (!child_case(L"SimulatedReset"))
        GTEST_SKIP();
    // Two-byte UTF-8, a CRLF and a control character: the backup must hold these bytes unchanged,
    // with no re-encoding and no translated line ends.
    const std::string stored = "{\"pages\":[\"Caf\xc3\xa9\"]}\r\n\x01";
    EXPECT_EQ(call_reset(stored).text, "true");
    EXPECT_EQ(read_file(backup_path()), stored);
    // The one reset of this process is used up, so later calls answer "false", with or without a
    // layout, and the first backup stays as it was.
    EXPECT_EQ(call_reset("other").text, "false");
    EXPECT_EQ(call_reset(std::nullopt).text, "false");
    EXPECT_EQ(read_file(backup_path()), stored);
}

TEST_F(LifecycleChild, SimulatedResetWithoutLayout) {
    if (!child_case(L"SimulatedResetWithoutLayout"))
        GTEST_SKIP();
    // With no saved layout the reset still goes ahead but there is nothing to back up. It counts
    // as the one reset, so the layout passed next is neither accepted nor written.
    EXPECT_EQ(call_reset(std::nullopt).text, "true");
    EXPECT_FALSE(fs::exists(backup_path()));
    EXPECT_EQ(call_reset("layout").text, "false");
    EXPECT_FALSE(fs::exists(backup_path()));
}

TEST_F(LifecycleChild, SimulatedResetEmptyLayout) {
    if (!child_case(L"SimulatedResetEmptyLayout"))
        GTEST_SKIP();
    // An empty layout is not the same as an absent one: it is backed up, as a file of 0 bytes.
    EXPECT_EQ(call_reset("").text, "true");
    ASSERT_TRUE(fs::exists(backup_path()));
    EXPECT_EQ(fs::file_size(backup_path()), 0u);
}

TEST_F(LifecycleChild, SimulatedResetOverExistingBackup) {
    if (!child_case(L"SimulatedResetOverExistingBackup"))
        GTEST_SKIP();
    fs::create_directories(data_folder());
    // The file has to be made inside the child, as its name contains the child's own process ID.
    // It stands for a leftover from an earlier process that had the same ID.
    write_file(backup_path(), "left by an earlier process");
    const Answer answer = call_reset("new layout");
    EXPECT_FALSE(answer.ok);
    // An existing backup is never overwritten: creating the file fails with ERROR_FILE_EXISTS,
    // which is 80, and the system's description goes into the answer.
    EXPECT_EQ(answer.text, "@layoutError: " + os_error_description(ERROR_FILE_EXISTS));
    EXPECT_NE(answer.text.find("(os error 80)"), std::string::npos) << answer.text;
    EXPECT_EQ(read_file(backup_path()), "left by an earlier process");
    // The failed attempt also uses up the reset, so a second try answers "false" and not the error
    // again.
    EXPECT_EQ(call_reset("new layout").text, "false");
}

TEST_F(LifecycleChild, PortableIgnoresTheStartupChoice) {
    if (!child_case(L"PortableIgnoresTheStartupChoice"))
        GTEST_SKIP();
    HkcuSandbox sandbox;
    // Even a Run key that could not be created is never reached.
    HKEY current = nullptr;
    // The parent key is volatile, and Windows refuses to create a lasting key under a volatile
    // one. An attempt to create Run in the usual way would therefore fail and show up in the
    // answers below.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                              nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &current,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(current);
    // Both values of the startup choice are tried, since switching it on and switching it off
    // could each touch the registry.
    EXPECT_EQ(apply_settings(*test_app->app, ApplySettingsArgs{"Ctrl+Alt+F7", true}).text, "null");
    EXPECT_EQ(apply_settings(*test_app->app, ApplySettingsArgs{"Ctrl+Alt+F7", false}).text, "null");
    HKEY run = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            0, KEY_READ, &run),
              ERROR_SUCCESS);
}

// --- cases run by ctest ---

struct ReadyRow {
    const wchar_t* hotkey;
    bool first_run;
    bool background;
    // Two digits, read one by one in the Ready child case.
    const wchar_t* expect; // applied, visible
};

TEST(Ready, WindowVisibilityTable) {
    // The window stays hidden only when three things hold together: the hotkey was applied, it is
    // not a first run, and the program was started in the background. The first row meets all
    // three and expects "10"; the second lacks the background switch and the third is a first run,
    // so both expect "11". Where the hotkey fails, the window shows whatever the other two say.
    const ReadyRow rows[] = {
        {L"Ctrl+Alt+F7", false, true, L"10"},  {L"Ctrl+Alt+F7", false, false, L"11"},
        {L"Ctrl+Alt+F7", true, true, L"11"},   {L"tap:ShiftLeft:2::400", false, true, L"10"},
        {L"Space", false, true, L"01"},        {L"Space", true, false, L"01"},
        {L"Ctrl+Alt+F10", false, true, L"01"}, // held by another process below
    };
    // Must live through the whole loop. A hotkey belongs to one holder system-wide, so while this
    // one has Ctrl+Alt+F10 the child of the last row can't register it.
    HeldHotkey holder(MOD_CONTROL | MOD_ALT, VK_F10);
    ASSERT_TRUE(holder.held());
    for (const ReadyRow& row : rows) {
        SCOPED_TRACE(wide_to_string(std::wstring(row.hotkey) + L" first run " +
                                    (row.first_run ? L"yes" : L"no") + L" background " +
                                    (row.background ? L"yes" : L"no")));
        SetEnvironmentVariableW(L"TESSARIN_HOTKEY", row.hotkey);
        SetEnvironmentVariableW(L"TESSARIN_FIRST_RUN", row.first_run ? L"1" : L"0");
        SetEnvironmentVariableW(L"TESSARIN_EXPECT", row.expect);
        // Each row gets a fresh folder and process, so neither a hotkey nor a file from one row
        // can affect the next.
        ChildRun child(true);
        std::vector<std::wstring> switches;
        if (row.background)
            switches.push_back(L"--background");
        EXPECT_EQ(child.run(L"Ready", switches), 0);
    }
}

TEST(Ready, SimulatedFirstRunWritesTheResultFile) {
    ChildRun child(true);
    EXPECT_EQ(child.run(L"SimulatedResultFile", {L"--simulate-first-run", L"--background"}), 0);
    // Read by the parent after the child has ended, so it holds the result of the child's second
    // call. The folder goes away with `child`, which therefore has to outlive this check.
    EXPECT_EQ(read_file(child.data() / L"first-run-result.json"),
              R"({"hotkey":false,"imported":null})");
}

TEST(ResetLayout, OncePerSimulatingProcess) {
    // A process resets at most once, so each case needs a process of its own.
    for (const wchar_t* name :
         {L"SimulatedReset", L"SimulatedResetWithoutLayout", L"SimulatedResetEmptyLayout",
          L"SimulatedResetOverExistingBackup"}) {
        SCOPED_TRACE(wide_to_string(name));
        ChildRun child(true);
        EXPECT_EQ(child.run(name, {L"--simulate-first-run"}), 0);
    }
}

TEST(ResetLayout, SwitchIsMatchedWhole) {
    // Different case, a single dash and an added value must not switch the simulation on. The
    // Ready case proves it by finding no result file and a refused reset; "11" is expected because
    // --background is not passed either.
    for (const wchar_t* other :
         {L"--Simulate-First-Run", L"-simulate-first-run", L"--simulate-first-run=1"}) {
        SetEnvironmentVariableW(L"TESSARIN_HOTKEY", L"Ctrl+Alt+F7");
        SetEnvironmentVariableW(L"TESSARIN_FIRST_RUN", L"0");
        SetEnvironmentVariableW(L"TESSARIN_EXPECT", L"11");
        ChildRun child(true);
        EXPECT_EQ(child.run(L"Ready", {other}), 0) << wide_to_string(other);
    }
}

TEST(ApplySettings, PortableModeIgnoresTheStartupChoice) {
    ChildRun child(true);
    EXPECT_EQ(child.run(L"PortableIgnoresTheStartupChoice", {}), 0);
}

// IDs of the running explorer.exe processes, the name compared without regard to case. Gives an
// empty set when the snapshot can't be taken.
std::set<DWORD> explorer_processes() {
    std::set<DWORD> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, L"explorer.exe") == 0)
            found.insert(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

// Ends the folder windows that a test opened: they would outlive the test and keep ctest's
// output pipe open.
void end_new_explorers(const std::set<DWORD>& before) {
    // Only processes missing from `before` are collected, so the user's own desktop shell is left
    // running. The search repeats for up to 5 seconds, because a folder window's process may
    // appear some time after the launch has answered.
    std::set<DWORD> started;
    pump_until(
        [&] {
            for (DWORD id : explorer_processes()) {
                if (!before.contains(id))
                    started.insert(id);
            }
            return !started.empty();
        },
        5000);
    for (DWORD id : started) {
        // A process that has already gone can't be opened and is passed over. SYNCHRONIZE is
        // needed for the wait below, since TerminateProcess returns before the process has really
        // ended.
        if (const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
    EXPECT_FALSE(started.empty()) << "no folder window was opened";
}

class Launch : public testing::Test {
  protected:
    void SetUp() override {
        test_app = &hotkey_test_app();
        // Starting from a visible window makes a hidden one afterwards the work of `launch`.
        ShowWindow(test_app->window, SW_SHOW);
    }
    void TearDown() override { ShowWindow(test_app->window, SW_HIDE); }
    Answer call(const std::string& path, bool reuse, std::optional<std::string> selected = {}) {
        return launch(*test_app->app, *test_app->main,
                      LaunchArgs{path, reuse, std::move(selected), false});
    }
    bool visible() const { return IsWindowVisible(test_app->window) != FALSE; }
    HotkeyTestApp* test_app = nullptr;
};

TEST_F(Launch, RelativeEmptyAndAbsentPathsAreMissing) {
    // In order: a bare name, empty text, a path relative to the current folder of drive C, a path
    // without a drive, and a full path to a file that isn't there. Each gives the same "@missing"
    // and leaves the window up.
    for (const char* path :
         {"notepad.exe", "", "C:x", "\\windows\\notepad.exe", "C:\\no\\such\\program.exe"}) {
        const Answer answer = call(path, false);
        EXPECT_FALSE(answer.ok) << path;
        EXPECT_EQ(answer.text, "@missing") << path;
        EXPECT_TRUE(visible()) << path;
    }
}

TEST_F(Launch, FolderIsStartedAndTheWindowHidden) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // Has to be taken before the launch, or the new process would count as an old one and never be
    // ended.
    const std::set<DWORD> before = explorer_processes();
    const Answer answer = call(wide_to_string(temp), false);
    EXPECT_TRUE(answer.ok) << answer.text;
    EXPECT_FALSE(visible());
    end_new_explorers(before);
}

TEST_F(Launch, ReuseWithoutARunningWindowStartsTheTarget) {
    // Reuse is asked for, but the target has no window to bring forward, so it must be started as
    // if reuse were off.
    const Answer answer = call(wide_to_string(test_paths::fixture_exe(L"key_sender")), true);
    EXPECT_TRUE(answer.ok) << answer.text;
    EXPECT_FALSE(visible());
}

TEST_F(Launch, ClosedPickedWindowAnswersClosedAndStartsNothing) {
    // The program itself exists, so the answer can't come from the path check: it is the picked
    // window that is no longer found. The launch then stops instead of falling back to a new
    // start.
    const Answer answer = call(wide_to_string(test_paths::fixture_exe(L"key_sender")), false,
                               std::to_string(GetCurrentProcessId()) + "-1");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "@closed");
    EXPECT_TRUE(visible());
}

TEST_F(Launch, FailedStartShowsTheWindowAgain) {
    const fs::path file = fs::temp_directory_path() /
                          (L"tessarin-" + std::to_wstring(GetCurrentProcessId()) + L".noassoc9");
    // The file exists and so passes the check for missing paths, but no program is expected to be
    // registered for its extension, so the start itself fails.
    write_file(file, "x");
    // Hidden first, because otherwise the final check would hold even if `launch` never showed the
    // window.
    ShowWindow(test_app->window, SW_HIDE);
    const Answer answer = call(wide_to_string(file.wstring()), false);
    EXPECT_FALSE(answer.ok);
    // Compares the start of the text alone, as what follows the prefix is not fixed here.
    EXPECT_EQ(answer.text.rfind("@openError: ", 0), 0u) << answer.text;
    EXPECT_TRUE(visible());
    fs::remove(file);
}

} // namespace
