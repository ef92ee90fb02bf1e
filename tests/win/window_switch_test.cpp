/*
 * Tests the two ways of reaching a program: bringing one of its windows to the front, and starting
 * it through the shell. The switching tests build real windows, call switch_to_target and then
 * poll the foreground window, because activation may take effect a little later. The start tests
 * run a fixture that writes what it received into a file named by an environment variable. A
 * StartRecord must therefore exist before start_target is called, and is read afterwards.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "core/recent_windows_list.hpp"
#include "support/fixture_process.hpp"
#include "support/shortcut_file.hpp"
#include "support/window_ids.hpp"
#include "win/recent_windows.hpp"
#include "win/window_switch.hpp"

namespace {

// What a fixture started by the shell received: its working folder, then its arguments.
class StartRecord {
  public:
    // The started program inherits the variable from this process, which is how it learns where to
    // write. The running number gives each record its own file name, so lines from an earlier
    // start are not mistaken for new ones.
    explicit StartRecord(const TempFolder& folder)
        : file_(folder.path() + L"\\start-record-" + std::to_wstring(next_++) + L".txt") {
        SetEnvironmentVariableW(L"TESSARIN_FIXTURE_RECORD", file_.c_str());
    }
    // A copy would clear the shared variable when destroyed, while the first record was still in
    // use.
    StartRecord(const StartRecord&) = delete;
    StartRecord& operator=(const StartRecord&) = delete;
    ~StartRecord() { SetEnvironmentVariableW(L"TESSARIN_FIXTURE_RECORD", nullptr); }

    // The shell start can return before the program has written anything, so reading has to wait.
    std::vector<std::string> lines() const { return wait_for_lines(file_, 15000); }
    // Looks once without waiting; a test that expects no start must allow time first.
    bool exists() const { return GetFileAttributesW(file_.c_str()) != INVALID_FILE_ATTRIBUTES; }

  private:
    static inline int next_ = 0;
    std::wstring file_;
};

} // namespace

TEST(SwitchToTarget, BringsThePickedOrTheMostRecentWindowToTheFront) {
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"switch.exe");
    auto fixture = start_fixture(exe, {L"--window", L"--title=Older", L"--window", L"--title=Newer",
                                       L"--window", L"--title=Minimised", L"--show=min"});
    ASSERT_TRUE(fixture);
    const std::string target = narrow(exe);
    // The order of these calls makes window 1 the most recent, which is what the calls without a
    // picked window rely on.
    activated(fixture->windows[0]);
    activated(fixture->windows[1]);

    SwitchOutcome outcome = switch_to_target(target, std::nullopt);
    EXPECT_EQ(outcome, SwitchOutcome::switched);
    EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == fixture->windows[1]; }));

    outcome = switch_to_target(target, id_of(*fixture, 0));
    EXPECT_EQ(outcome, SwitchOutcome::switched);
    EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == fixture->windows[0]; }));

    // Picking the background entry is picking nothing: the most recent window.
    outcome = switch_to_target(target, std::string("background"));
    EXPECT_EQ(outcome, SwitchOutcome::switched);
    // Window 1 is expected although window 0 was just in front, so the most recent window does not
    // simply mean the current foreground one.
    EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == fixture->windows[1]; }));

    // Makes sure the window really starts out minimised, as the restore check below would
    // otherwise prove nothing.
    ASSERT_TRUE(IsIconic(fixture->windows[2]));
    outcome = switch_to_target(target, id_of(*fixture, 2));
    EXPECT_EQ(outcome, SwitchOutcome::switched);
    EXPECT_TRUE(eventually([&] { return IsIconic(fixture->windows[2]) == 0; }));
    EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == fixture->windows[2]; }));
}

TEST(SwitchToTarget, ClosedWindowsAndBackgroundPrograms) {
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"closing.exe");
    const std::string target = narrow(exe);
    auto fixture = start_fixture(exe, {L"--window", L"--title=Going away"});
    ASSERT_TRUE(fixture);
    // The id is taken while the fixture exists, since the reset destroys it and leaves the pointer
    // null.
    const std::string gone = id_of(*fixture, 0);
    fixture.reset();
    // A picked id that cannot be found gives closed, even when the whole program has gone; with
    // nothing picked the outcome is no_window instead.
    EXPECT_EQ(switch_to_target(target, gone), SwitchOutcome::closed);
    EXPECT_EQ(switch_error(SwitchOutcome::closed), "@closed");

    // Nothing runs: nothing to switch to.
    SwitchOutcome outcome = switch_to_target(target, std::nullopt);
    EXPECT_EQ(outcome, SwitchOutcome::no_window);

    auto hidden = start_fixture(exe, {L"--window", L"--title=Hidden", L"--show=hide"});
    ASSERT_TRUE(hidden);
    for (const auto& selected :
         {std::optional<std::string>{}, std::optional<std::string>{"background"}}) {
        outcome = switch_to_target(target, selected);
        EXPECT_EQ(outcome, SwitchOutcome::no_window);
    }
    // The hidden window exists, but it is not among the program's listed windows, so its id counts
    // as closed.
    EXPECT_EQ(switch_to_target(target, id_of(*hidden, 0)), SwitchOutcome::closed);
    // A target without a program key has no windows at all.
    EXPECT_EQ(switch_to_target(narrow(folder.path()), id_of(*hidden, 0)), SwitchOutcome::closed);
}

TEST(SwitchToTarget, ADisabledWindowIsReachedThroughItsDialog) {
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"modal.exe");
    // Style 90C80000 is a visible popup with a caption and a system menu, as a dialog would have;
    // window 0 is its owner.
    auto fixture =
        start_fixture(exe, {L"--window", L"--title=Main", L"--window", L"--title=Dialog",
                            L"--owner=0", L"--style=90C80000", L"--window", L"--title=Elsewhere"});
    ASSERT_TRUE(fixture);
    // Activating the dialog first makes it the last active popup of the main window. Moving on to
    // window 2 then ensures that the dialog is not already in front when the switch is made.
    ASSERT_TRUE(SetForegroundWindow(fixture->windows[1]));
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == fixture->windows[1]; }));
    ASSERT_TRUE(SetForegroundWindow(fixture->windows[2]));
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == fixture->windows[2]; }));
    ASSERT_EQ(GetLastActivePopup(fixture->windows[0]), fixture->windows[1]);
    // A modal dialog disables its owner in this way. The request below names the disabled window
    // 0, and the dialog, window 1, must come forward.
    EnableWindow(fixture->windows[0], FALSE);
    const SwitchOutcome outcome = switch_to_target(narrow(exe), id_of(*fixture, 0));
    EXPECT_EQ(outcome, SwitchOutcome::switched);
    EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == fixture->windows[1]; }));
}

TEST(StartTarget, WorkingFolderAndNewWindowOnlyForCode) {
    TempFolder folder;
    const auto code = folder.copy_fixture(L"Tools\\Code.exe");
    const auto other = folder.copy_fixture(L"Tools\\other.exe");
    const std::string tools = narrow(folder.path() + L"\\Tools");
    // The parameter needs both the editor's file name and the new-window request; dropping either
    // one leaves the argument list empty.
    const struct {
        std::wstring path;
        bool new_window;
        std::vector<std::string> arguments;
    } cases[] = {
        {code, true, {"--new-window"}},
        {code, false, {}},
        {other, true, {}},
    };
    for (const auto& c : cases) {
        // Made anew in each round and before the start, so every program writes to its own file.
        const StartRecord record(folder);
        EXPECT_EQ(start_target(narrow(c.path), c.new_window), std::nullopt);
        auto lines = record.lines();
        ASSERT_FALSE(lines.empty()) << narrow(c.path);
        // The first line is the working folder, expected to be the one that holds the program, and
        // the remaining lines are its arguments.
        EXPECT_EQ(lines.front(), tools);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.arguments);
    }

    // Through a shortcut without arguments the editor gets the parameter too.
    const std::wstring links = folder.path() + L"\\Links";
    std::filesystem::create_directories(std::filesystem::path(links));
    make_shortcut(links + L"\\editor.lnk", code);
    make_shortcut(links + L"\\editor args.lnk", code, L"--from-link");
    {
        const StartRecord record(folder);
        EXPECT_EQ(start_target(narrow(links + L"\\editor.lnk"), true), std::nullopt);
        const auto lines = record.lines();
        ASSERT_GE(lines.size(), 2u);
        // Wine starts a shortcut's target in the link's own working folder, not the one given.
        EXPECT_EQ(lines.back(), "--new-window");
    }
    {
        const StartRecord record(folder);
        // This link brings an argument of its own, so --new-window must not be added to it.
        EXPECT_EQ(start_target(narrow(links + L"\\editor args.lnk"), true), std::nullopt);
        const auto lines = record.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "--new-window"), lines.end());
    }
}

TEST(StartTarget, ThePathIsOneFileNeverACommandLine) {
    TempFolder folder;
    // The name holds spaces, shell characters and something that looks like an option. A path
    // split at a space would show up as extra lines in the record.
    const auto spaced = folder.copy_fixture(L"A & B (x) ^ ! ; , [1]\\my tool --flag.exe");
    {
        const StartRecord record(folder);
        EXPECT_EQ(start_target(narrow(spaced), false), std::nullopt);
        const auto lines = record.lines();
        ASSERT_EQ(lines.size(), 1u) << "arguments leaked out of the path";
        EXPECT_EQ(lines.front(), narrow(folder.path() + L"\\A & B (x) ^ ! ; , [1]"));
    }
    // No Windows path holds a quote or a NUL; the shell would take what follows as arguments.
    const auto code = folder.copy_fixture(L"Tools\\code.exe");
    const StartRecord record(folder);
    // The two forms are a path followed by a quote and more text, and the same with an opening
    // quote in front. Both must fail with code 2, file not found.
    const std::string trailing_quote = narrow(code).append("\" --injected");
    const std::string quoted = std::string(1, '"').append(trailing_quote);
    EXPECT_EQ(start_target(trailing_quote, false), "@openError: 2");
    EXPECT_EQ(start_target(quoted, false), "@openError: 2");
    // The NUL is added as a one-character string, because a NUL inside a plain literal would end
    // the text there.
    EXPECT_EQ(start_target(narrow(code) + std::string(1, '\0') + " --injected", false),
              "@openError: 2");
    // Gives a wrongly started program time to write its record, since the check that follows does
    // not wait.
    Sleep(500);
    EXPECT_FALSE(record.exists()) << "the program was started";
}

TEST(StartTarget, ShellFailuresGiveItsCode) {
    TempFolder folder;
    EXPECT_EQ(start_target(narrow(folder.path() + L"\\missing.exe"), false), "@openError: 2");
    const std::wstring unassociated = folder.path() + L"\\data.tessarinunknowntype";
    std::ofstream(std::filesystem::path(unassociated)) << "x";
    // Code 31 is the shell's answer for a file type that has no associated program; the file
    // exists, so it is not code 2.
    EXPECT_EQ(start_target(narrow(unassociated), false), "@openError: 31");
}
