/*
 * Starts fixture processes with windows of chosen styles, titles, classes and owners, then checks
 * how a desktop scan assigns those windows to programs. The same facts are read through two calls:
 * windows_of_targets answers for the paths it is given, and list_running_programs reports the
 * programs it finds with a background flag. Each test copies the fixture under the executable name
 * it needs, because names such as explorer.exe or conhost.exe change the rules. The fixtures must
 * stay alive until the scan has run, since their windows go with them. The last test covers the
 * JSON form without any real window.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "core/recent_windows_list.hpp"
#include "support/fixture_process.hpp"
#include "support/window_ids.hpp"
#include "win/open_windows.hpp"
#include "win/program_keys.hpp"
#include "win/running_programs.hpp"

namespace {

constexpr const wchar_t* overlapped = L"--style=CF0000"; // WS_OVERLAPPEDWINDOW

// Takes its argument by value, so the caller's list keeps its order. Sorting both sides of a
// comparison keeps the tests independent of the order in which windows are found.
std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

// Compares the path exactly, including case, and returns null when nothing matches. The pointer
// refers into the given vector, so that vector must outlive it and stay unchanged.
const RunningProgram* find_program(const std::vector<RunningProgram>& programs,
                                   const std::string& path) {
    for (const auto& program : programs) {
        if (program.path == path) {
            return &program;
        }
    }
    return nullptr;
}

} // namespace

TEST(WindowScan, VisibleWindowsSkipToolNoActivateOwnedAndUntitled) {
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"visible.exe");
    // Windows are numbered from 0 in argument order, and --owner takes such a number. The --ex
    // values are hexadecimal extended styles: 80 is WS_EX_TOOLWINDOW, 8000000 is WS_EX_NOACTIVATE
    // and 40000 is WS_EX_APPWINDOW. Windows 4 and 5 have the same owner and differ in the last of
    // these, which is what lets window 5 count.
    auto fixture = start_fixture(exe, {L"--window",     L"--title=Plain", // 0 kept
                                       L"--window",     L"--title=",      // 1 no title
                                       L"--window",     L"--title=Tool",
                                       L"--ex=80", // 2 tool window
                                       L"--window",     L"--title=No activate",
                                       L"--ex=8000000", // 3
                                       L"--window",     L"--title=Owned",
                                       L"--owner=0", // 4 owned
                                       L"--window",     L"--title=Owned app window",
                                       L"--owner=0",    L"--ex=40000", // 5 kept
                                       L"--window",     L"--title=Minimised",
                                       L"--show=min"}); // 6 kept
    ASSERT_TRUE(fixture);
    const std::string target = narrow(exe);
    const auto answer = windows_of_targets({target, "C:\\not\\running.exe"});
    // A target with no windows gets no entry at all, rather than an empty list, so two targets
    // give a map of one.
    ASSERT_EQ(answer.size(), 1u);
    const auto& list = answer.at(target);
    EXPECT_EQ(sorted(ids_of(list)),
              sorted({id_of(*fixture, 0), id_of(*fixture, 5), id_of(*fixture, 6)}));
    for (const auto& window : list) {
        EXPECT_FALSE(window.background);
        // A minimised window still counts as visible; just window 6 was started minimised, so the
        // flag must be set there and clear on the other two.
        EXPECT_EQ(window.minimized, window.id == id_of(*fixture, 6)) << window.title;
        if (window.id == id_of(*fixture, 5)) {
            EXPECT_EQ(window.title, "Owned app window");
            EXPECT_EQ(window.hwnd, fixture->windows[5]);
        }
    }
}

TEST(WindowScan, TitlesKeepAtMost1023Units) {
    const std::wstring pair = L"\U0001F600"; // two UTF-16 units
    // The limit counts UTF-16 units, not characters or UTF-8 bytes. In the last case 1021 letters
    // and the two units of the pair make exactly 1023, so the pair survives as four UTF-8 bytes
    // and the final f is dropped. With 1022 letters just one unit is left for the pair.
    const struct {
        std::wstring title;
        std::string expected;
    } cases[] = {
        {std::wstring(1023, L'a'), std::string(1023, 'a')},
        {std::wstring(1500, L'b'), std::string(1023, 'b')},
        // The cut falls inside the pair: its first half alone becomes U+FFFD.
        {std::wstring(1022, L'c') + pair + L"d", std::string(1022, 'c') + "\xEF\xBF\xBD"},
        {std::wstring(1021, L'e') + pair + L"f", std::string(1021, 'e') + "\xF0\x9F\x98\x80"},
    };
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"titles.exe");
    std::vector<std::wstring> arguments;
    // All titles go into one process, so window i belongs to case i.
    for (const auto& c : cases) {
        arguments.insert(arguments.end(), {L"--window", L"--title=" + c.title});
    }
    auto fixture = start_fixture(exe, arguments);
    ASSERT_TRUE(fixture);
    const std::string target = narrow(exe);
    const auto answer = windows_of_targets({target});
    ASSERT_TRUE(answer.contains(target));
    const auto& list = answer.at(target);
    ASSERT_EQ(list.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Looks the window up by id, because the order of the list is not taken to be the order of
        // creation.
        const auto window = std::find_if(list.begin(), list.end(), [&](const OpenWindow& w) {
            return w.id == id_of(*fixture, i);
        });
        // Stops here when the id is missing, since the next line would otherwise dereference the
        // end iterator.
        ASSERT_NE(window, list.end()) << i;
        EXPECT_EQ(window->title, cases[i].expected) << i;
    }
}

TEST(WindowScan, InvisibleWindowsQualifyOnlyAsUnownedMainWindows) {
    // The styles are sums of window style bits. CF0000 is caption C00000, system menu 80000,
    // sizing frame 40000, minimise box 20000 and maximise box 10000. A caption is itself two bits,
    // border 800000 and dialog frame 400000. So C70000 lacks the system menu, and 808F0000 is a
    // popup with everything except the dialog frame half of the caption. The expected results need
    // a full caption, a system menu, and at least one of frame, minimise box or maximise box.
    const struct {
        const wchar_t* name;
        std::vector<std::wstring> window;
        bool background;
    } cases[] = {
        {L"overlapped.exe", {overlapped}, true},
        {L"minbox.exe", {L"--style=CA0000"}, true}, // caption, system menu, minimise box
        {L"maxbox.exe", {L"--style=C90000"}, true}, // caption, system menu, maximise box
        {L"bare.exe", {L"--style=C80000"}, false},  // no frame and no box
        {L"nosysmenu.exe", {L"--style=C70000"}, false},
        // Windows gives every overlapped window a caption; a popup keeps the style it asks for.
        {L"border.exe", {L"--style=808F0000"}, false}, // border without the dialog frame
        {L"popup.exe", {L"--style=80CF0000"}, true},
        {L"tool.exe", {overlapped, L"--ex=80"}, false},
        {L"noactivate.exe", {overlapped, L"--ex=8000000"}, false},
        {L"untitled.exe", {overlapped, L"--title="}, false},
    };
    TempFolder folder;
    std::vector<std::unique_ptr<FixtureProcess>> fixtures;
    std::vector<std::string> targets;
    for (const auto& c : cases) {
        const auto exe = folder.copy_fixture(c.name);
        // The options shared by the cases come first and the case's own follow. The untitled case
        // therefore passes a second, empty --title= and relies on the later one taking effect.
        std::vector<std::wstring> arguments{L"--window", L"--title=Hidden", L"--show=hide"};
        arguments.insert(arguments.end(), c.window.begin(), c.window.end());
        fixtures.push_back(start_fixture(exe, arguments));
        // Stops at the first fixture that fails to start, because the checks below read the
        // windows of each one by index.
        ASSERT_TRUE(fixtures.back());
        targets.push_back(narrow(exe));
    }
    // An owned invisible window never qualifies, even as an app window.
    const auto owned_exe = folder.copy_fixture(L"owned.exe");
    // The owner is a bare popup, 80000000, with no caption or system menu, so it cannot make the
    // program qualify by itself. What is left to decide is the owned window, whose style would
    // pass if it had no owner.
    fixtures.push_back(start_fixture(
        owned_exe, {L"--window", L"--title=Owner", L"--show=hide", L"--style=80000000", L"--window",
                    L"--title=Owned", L"--show=hide", overlapped, L"--owner=0", L"--ex=40000"}));
    ASSERT_TRUE(fixtures.back());
    // Added after the loop, so targets[i] and fixtures[i] still match cases[i], and targets.back()
    // is the owned case.
    targets.push_back(narrow(owned_exe));

    const auto answer = windows_of_targets(targets);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto member = answer.find(targets[i]);
        // The style is read back from the window for the failure message, because Windows may
        // change the one that was asked for.
        EXPECT_EQ(member != answer.end(), cases[i].background)
            << targets[i] << " style " << std::hex
            << GetWindowLongW(fixtures[i]->windows[0], GWL_STYLE);
        if (member != answer.end()) {
            // However a program qualifies through invisible windows, it gets a single entry with a
            // fixed id, no title and no handle. It stands for the program and not for a window
            // that could be picked.
            ASSERT_EQ(member->second.size(), 1u);
            const OpenWindow& entry = member->second.front();
            EXPECT_EQ(entry.id, "background");
            EXPECT_TRUE(entry.background);
            EXPECT_EQ(entry.title, "");
            EXPECT_EQ(entry.hwnd, nullptr);
            EXPECT_FALSE(entry.minimized);
        }
    }
    EXPECT_FALSE(answer.contains(targets.back()));
}

// Follows one program through four scans, each made afresh: a hidden window gives the background
// entry, a visible one in a second process replaces it, closing that process brings it back, and
// closing the first leaves no entry. Both processes run the same executable, so entries are kept
// per program path and not per process.
TEST(WindowScan, BackgroundEntryGoesWhileTheProgramHasAVisibleWindow) {
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"both.exe");
    const std::string target = narrow(exe);
    auto hidden = start_fixture(exe, {L"--window", L"--title=Hidden", L"--show=hide"});
    ASSERT_TRUE(hidden);
    EXPECT_EQ(ids_of(windows_of_targets({target}).at(target)),
              std::vector<std::string>{"background"});
    {
        // The inner scope ends this process before the next scan, while the hidden one keeps
        // running.
        auto visible = start_fixture(exe, {L"--window", L"--title=Shown"});
        ASSERT_TRUE(visible);
        EXPECT_EQ(ids_of(windows_of_targets({target}).at(target)),
                  std::vector<std::string>{id_of(*visible, 0)});
    }
    EXPECT_EQ(ids_of(windows_of_targets({target}).at(target)),
              std::vector<std::string>{"background"});
    hidden.reset();
    EXPECT_FALSE(windows_of_targets({target}).contains(target));
}

TEST(WindowScan, ExplorerWindowsCountOnlyWithFolderWindowClasses) {
    TempFolder folder;
    // The copy lies in a temporary folder, so the special treatment expected here follows from the
    // file name explorer.exe and not from the Windows folder.
    const auto exe = folder.copy_fixture(L"shell\\explorer.exe");
    auto fixture = start_fixture(exe, {L"--window", L"--title=Folder", L"--class=CabinetWClass",
                                       L"--window", L"--title=Old folder", L"--class=ExploreWClass",
                                       L"--window", L"--title=Desktop", L"--class=Progman",
                                       L"--window", L"--title=Hidden", L"--show=hide"});
    ASSERT_TRUE(fixture);
    const std::string target = narrow(exe);
    const auto answer = windows_of_targets({target});
    ASSERT_TRUE(answer.contains(target));
    // Windows 0 and 1 have the folder classes. The visible desktop window and the hidden window
    // add nothing, not even a background entry.
    EXPECT_EQ(sorted(ids_of(answer.at(target))), sorted({id_of(*fixture, 0), id_of(*fixture, 1)}));

    const auto programs = list_running_programs();
    const RunningProgram* explorer = find_program(programs, target);
    ASSERT_NE(explorer, nullptr);
    EXPECT_FALSE(explorer->background);
}

// A console host's window can count twice: for the shell that its title names, and for the host
// when the host itself is asked for. The running list is stricter, as it shows the shell in place
// of conhost.exe, but shows WindowsTerminal.exe and its shell side by side.
TEST(WindowScan, ConsoleWindowsBelongToTheShellTheirTitleNames) {
    TempFolder folder;
    const auto conhost = folder.copy_fixture(L"host\\conhost.exe");
    const auto terminal = folder.copy_fixture(L"host\\WindowsTerminal.exe");
    // Both windows have the same title and differ in class. Only the first may count for the
    // command prompt, which shows that the title alone is not enough.
    auto console = start_fixture(conhost, {L"--window", L"--title=Command Prompt",
                                           L"--class=ConsoleWindowClass", L"--window",
                                           L"--title=Command Prompt", L"--class=OtherClass"});
    auto cascadia = start_fixture(terminal, {L"--window", L"--title=Windows PowerShell",
                                             L"--class=CASCADIA_HOSTING_WINDOW_CLASS"});
    ASSERT_TRUE(console && cascadia);
    // The shell paths are written out in the spelling the scan is expected to build from the
    // Windows folder and the title. find_program compares case, so another spelling would not
    // match.
    const std::string cmd = "C:\\windows\\System32\\cmd.exe";
    const std::string powershell = "C:\\windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";

    const auto answer = windows_of_targets({cmd, narrow(conhost), powershell});
    EXPECT_EQ(ids_of(answer.at(cmd)), std::vector<std::string>{id_of(*console, 0)});
    // Asked for by its own path, the host gets both windows, including window 0, which is also
    // listed under the command prompt.
    EXPECT_EQ(sorted(ids_of(answer.at(narrow(conhost)))),
              sorted({id_of(*console, 0), id_of(*console, 1)}));
    EXPECT_EQ(ids_of(answer.at(powershell)), std::vector<std::string>{id_of(*cascadia, 0)});
    EXPECT_EQ(answer.at(cmd).front().title, "Command Prompt");

    const auto programs = list_running_programs();
    EXPECT_EQ(find_program(programs, narrow(conhost)), nullptr);
    const RunningProgram* shell = find_program(programs, cmd);
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(shell->background);
    // The name is just required to be present, because its text depends on the installed shell.
    EXPECT_FALSE(shell->name.empty());
    EXPECT_NE(find_program(programs, narrow(terminal)), nullptr);
    EXPECT_NE(find_program(programs, powershell), nullptr);
}

TEST(WindowScan, EveryWindowOfOneTerminalCountsForItsOwnShell) {
    // Once a process has given its program, its later windows may still name other shells.
    TempFolder folder;
    const auto terminal = folder.copy_fixture(L"tabs\\WindowsTerminal.exe");
    // One process owns both windows, and each title names a different shell. An answer remembered
    // per process would put both under the first shell found.
    auto tabs = start_fixture(terminal, {L"--window", L"--title=Windows PowerShell",
                                         L"--class=CASCADIA_HOSTING_WINDOW_CLASS", L"--window",
                                         L"--title=Command Prompt",
                                         L"--class=CASCADIA_HOSTING_WINDOW_CLASS"});
    ASSERT_TRUE(tabs);
    const std::string cmd = "C:\\windows\\System32\\cmd.exe";
    const std::string powershell = "C:\\windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";

    const auto answer = windows_of_targets({cmd, powershell});
    ASSERT_TRUE(answer.contains(powershell));
    ASSERT_TRUE(answer.contains(cmd));
    // Window 0 must be listed for PowerShell and window 1 for the command prompt, with neither
    // appearing under both.
    EXPECT_EQ(ids_of(answer.at(powershell)), std::vector<std::string>{id_of(*tabs, 0)});
    EXPECT_EQ(ids_of(answer.at(cmd)), std::vector<std::string>{id_of(*tabs, 1)});

    const auto programs = list_running_programs();
    EXPECT_NE(find_program(programs, narrow(terminal)), nullptr);
    EXPECT_NE(find_program(programs, cmd), nullptr);
    EXPECT_NE(find_program(programs, powershell), nullptr);
}

// A frame window is credited to the process that owns the core window inside it. Window 0 receives
// a core window from another process, window 1 has none, and window 2 holds one that belongs to
// the frame host itself. Only the first of these leads to a program.
TEST(WindowScan, FrameHostWindowsBelongToTheirContentProcess) {
    TempFolder folder;
    const auto frame_exe = folder.copy_fixture(L"frame\\ApplicationFrameHost.exe");
    const auto content_exe = folder.copy_fixture(L"content.exe");
    // Style 50000000 is WS_CHILD with WS_VISIBLE, so the window given by --owner=2 becomes the
    // parent of this core window rather than its owner.
    auto frame = start_fixture(
        frame_exe, {L"--window", L"--title=Store app", L"--window", L"--title=Empty frame",
                    L"--window", L"--title=Own content", L"--window", L"--title=Core",
                    L"--class=Windows.UI.Core.CoreWindow", L"--style=50000000", L"--owner=2"});
    ASSERT_TRUE(frame);
    // The frame has to be running first, because the handle of its window 0 is passed to this
    // process as a decimal number. Window handles are valid across processes, which makes a parent
    // in another process possible.
    auto content = start_fixture(
        content_exe,
        {L"--window", L"--title=Core", L"--class=Windows.UI.Core.CoreWindow", L"--style=50000000",
         L"--parent=" + std::to_wstring(reinterpret_cast<std::uintptr_t>(frame->windows[0]))});
    ASSERT_TRUE(content);
    // Confirms the set-up before anything is scanned; without this parent link the frame would
    // look empty.
    ASSERT_EQ(GetParent(content->windows[0]), frame->windows[0]) << "cross-process child";

    const auto answer = windows_of_targets({narrow(content_exe), narrow(frame_exe)});
    ASSERT_TRUE(answer.contains(narrow(content_exe)));
    // The id and title are those of the frame window, even though the program is the content
    // process. Switching therefore aims at the window the user sees.
    EXPECT_EQ(ids_of(answer.at(narrow(content_exe))), std::vector<std::string>{id_of(*frame, 0)});
    EXPECT_EQ(answer.at(narrow(content_exe)).front().title, "Store app");
    // Neither the empty frame nor the one with its own content falls back to the frame host's
    // path.
    EXPECT_FALSE(answer.contains(narrow(frame_exe)));
    // The frame host's windows are looked into even when it is not wanted itself.
    EXPECT_EQ(ids_of(windows_of_targets({narrow(content_exe)}).at(narrow(content_exe))),
              std::vector<std::string>{id_of(*frame, 0)});

    const auto programs = list_running_programs();
    const RunningProgram* listed = find_program(programs, narrow(content_exe));
    ASSERT_NE(listed, nullptr);
    EXPECT_FALSE(listed->background);
    EXPECT_EQ(find_program(programs, narrow(frame_exe)), nullptr);
}

TEST(RunningPrograms, EachProgramOnceVisibleFirstOwnProcessNever) {
    TempFolder folder;
    const auto shown_exe = folder.copy_fixture(L"Shown App.exe");
    const auto hidden_exe = folder.copy_fixture(L"hidden.exe");
    const auto mixed_exe = folder.copy_fixture(L"mixed.exe");
    // This copy uses the fixture with a blank description, so its display name has to come from
    // the file name.
    const auto stem_exe = folder.copy_fixture(L"my.tool.exe", L"blank_description_fixture");
    auto shown_first = start_fixture(shown_exe, {L"--window", L"--title=One"});
    auto shown_second = start_fixture(shown_exe, {L"--window", L"--title=Two"});
    auto hidden = start_fixture(hidden_exe, {L"--window", L"--title=Hidden", L"--show=hide"});
    // The hidden window is created before the visible one, so the program must still end up as
    // visible when both are found.
    auto mixed = start_fixture(
        mixed_exe, {L"--window", L"--title=Hidden", L"--show=hide", L"--window", L"--title=Shown"});
    auto stem = start_fixture(stem_exe, {L"--window", L"--title=Stem"});
    ASSERT_TRUE(shown_first && shown_second && hidden && mixed && stem);
    // A window of the test's own process, which must never be listed.
    HWND own = CreateWindowExW(0, L"STATIC", L"Own window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);

    const auto programs = list_running_programs();
    // Destroyed before the checks, so that a failed assertion cannot leave the window open for
    // later tests.
    DestroyWindow(own);
    const auto count = [&programs](const std::string& path) {
        return std::count_if(programs.begin(), programs.end(),
                             [&path](const RunningProgram& p) { return p.path == path; });
    };
    // Two processes share this executable, yet the program must be listed once.
    EXPECT_EQ(count(narrow(shown_exe)), 1);
    EXPECT_EQ(count(narrow(hidden_exe)), 1);
    EXPECT_EQ(count(narrow(mixed_exe)), 1);
    EXPECT_FALSE(find_program(programs, narrow(shown_exe))->background);
    EXPECT_FALSE(find_program(programs, narrow(mixed_exe))->background);
    EXPECT_TRUE(find_program(programs, narrow(hidden_exe))->background);
    EXPECT_EQ(find_program(programs, narrow(shown_exe))->name, "Tessarin Window Fixture");
    ASSERT_NE(find_program(programs, narrow(stem_exe)), nullptr);
    // With no description the name is the file name without its last extension, so my.tool.exe
    // gives my.tool and the inner dot stays.
    EXPECT_EQ(find_program(programs, narrow(stem_exe))->name, "my.tool");

    wchar_t own_path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own_path, MAX_PATH);
    EXPECT_EQ(find_program(programs, narrow(own_path)), nullptr);

    // Once a background program has been seen, a visible one after it breaks the order. The flag
    // is updated after the check, so the first background entry itself passes.
    bool background_seen = false;
    for (const auto& program : programs) {
        EXPECT_FALSE(background_seen && !program.background) << "visible after background";
        background_seen = background_seen || program.background;
        EXPECT_TRUE(running_program_to_json(program).is_object());
    }
    const auto json = running_program_to_json(*find_program(programs, narrow(hidden_exe)));
    // The count makes sure that no further member slips into the output next to the three checked
    // below.
    EXPECT_EQ(json.size(), 3u);
    EXPECT_EQ(json.at("name"), "Tessarin Window Fixture");
    EXPECT_EQ(json.at("path"), narrow(hidden_exe));
    EXPECT_EQ(json.at("background"), true);
}

TEST(RunningPrograms, SkipRulesOfTheRunningMode) {
    // Each row is one program. In owned.exe and ownedapp.exe the owner is a hidden popup without a
    // caption, which cannot list the program, so the result rests on the owned window; the app
    // window style 40000 is what separates the two. The explorer, conhost and frame host rows show
    // that these names get no entry from a desktop, an unrecognised console title or a hidden
    // window.
    const struct {
        const wchar_t* name;
        std::vector<std::wstring> arguments;
        bool listed;
        bool background;
    } cases[] = {
        {L"plain.exe", {L"--window", L"--title=Plain"}, true, false},
        {L"tool.exe", {L"--window", L"--title=Tool", L"--ex=80"}, false, false},
        {L"noactivate.exe", {L"--window", L"--title=NA", L"--ex=8000000"}, false, false},
        {L"untitled.exe", {L"--window", L"--title="}, false, false},
        {L"owned.exe",
         {L"--window", L"--title=Owner", L"--style=80000000", L"--show=hide", L"--window",
          L"--title=Owned", L"--owner=0"},
         false,
         false},
        {L"ownedapp.exe",
         {L"--window", L"--title=Owner", L"--style=80000000", L"--show=hide", L"--window",
          L"--title=Owned", L"--owner=0", L"--ex=40000"},
         true,
         false},
        {L"hiddenonly.exe", {L"--window", L"--title=Hidden", L"--show=hide"}, true, true},
        {L"desk\\explorer.exe",
         {L"--window", L"--title=Desktop", L"--class=Progman", L"--window", L"--title=Hidden",
          L"--show=hide"},
         false,
         false},
        {L"term\\conhost.exe",
         {L"--window", L"--title=Not a shell", L"--class=ConsoleWindowClass"},
         false,
         false},
        {L"frame\\ApplicationFrameHost.exe",
         {L"--window", L"--title=Hidden", L"--show=hide"},
         false,
         false},
        {L"notexe.bin", {L"--window", L"--title=Not an exe"}, false, false},
    };
    TempFolder folder;
    std::vector<std::unique_ptr<FixtureProcess>> fixtures;
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        // Every row gets its own file name, so one scan can judge them all without one program's
        // windows affecting another's result.
        const auto exe = folder.copy_fixture(c.name);
        fixtures.push_back(start_fixture(exe, c.arguments));
        ASSERT_TRUE(fixtures.back()) << narrow(c.name);
        paths.push_back(narrow(exe));
    }
    const auto programs = list_running_programs();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const RunningProgram* program = find_program(programs, paths[i]);
        EXPECT_EQ(program != nullptr, cases[i].listed) << paths[i];
        if (program != nullptr) {
            EXPECT_EQ(program->background, cases[i].background) << paths[i];
        }
    }
}

TEST(OpenWindowJson, FourMembersAndNoHandle) {
    // The handle is set to show that it stays out of the JSON, where the id alone identifies the
    // window.
    const OpenWindow window{"12-34", "Title", reinterpret_cast<HWND>(34), true, false};
    const auto json = open_window_to_json(window);
    EXPECT_EQ(
        json,
        (nlohmann::json{
            {"background", false}, {"id", "12-34"}, {"minimized", true}, {"title", "Title"}}));
    // The list keeps its order in the output, and the background entry is written with the same
    // four members as a window.
    const OpenWindowMap map{{"C:\\a.exe", {window, {"background", "", nullptr, false, true}}}};
    EXPECT_EQ(open_window_map_to_json(map).dump(),
              R"({"C:\\a.exe":[{"background":false,"id":"12-34","minimized":true,"title":"Title"},)"
              R"({"background":true,"id":"background","minimized":false,"title":""}]})");
    // An empty map must become an empty object and not null.
    EXPECT_EQ(open_window_map_to_json({}).dump(), "{}");
}
