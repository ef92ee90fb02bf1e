/*
 * Checks the helpers that turn an executable, a process or a console title into text or a path,
 * with an absent answer expected where there is none to give. Fixture programs copied into a
 * temporary folder stand in for real applications, so the expected paths and class names are known
 * exactly. The process lookup is tested directly and through a WindowScan, which remembers answers
 * by process id. The key and path tests then show which spelling of a path is displayed.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "core/unicode_lower.hpp"
#include "support/fixture_process.hpp"
#include "support/paths.hpp"
#include "win/file_description.hpp"
#include "win/file_system.hpp"
#include "win/program_keys.hpp"
#include "win/window_scan.hpp"

TEST(FileDescription, TrimmedTextOrNone) {
    EXPECT_EQ(file_description(narrow(test_paths::fixture_exe(L"window_fixture"))),
              "Tessarin Window Fixture");
    EXPECT_EQ(file_description(narrow(test_paths::fixture_exe(L"blank_description_fixture"))),
              std::nullopt);
    // Wine's own Notepad carries no version resource.
    EXPECT_EQ(file_description("C:\\windows\\system32\\notepad.exe"), std::nullopt);
    EXPECT_EQ(file_description("C:\\no\\such\\file.exe"), std::nullopt);
    EXPECT_EQ(file_description(""), std::nullopt);
}

TEST(ProcessImagePath, ReportsTheExecutableOfARunningProcess) {
    TempFolder folder;
    const auto exe = folder.copy_fixture(L"Image Path Ä.exe");
    auto fixture = start_fixture(exe, {L"--window", L"--title=Image"});
    ASSERT_TRUE(fixture);
    EXPECT_EQ(process_image_path(fixture->process_id), narrow(exe));
    EXPECT_EQ(process_image_path(0), std::nullopt);
    EXPECT_EQ(window_class_name(fixture->windows[0]), "TessarinFixture");
    // This value is used as a handle that names no window; the class name is then an empty string,
    // not an absent value.
    EXPECT_EQ(window_class_name(reinterpret_cast<HWND>(0x7FFFFFF0)), "");

    WindowScan scan;
    // Copied before the reset below, because the fixture pointer is null from then on.
    const DWORD process_id = fixture->process_id;
    EXPECT_EQ(cached_process_path(scan, process_id), narrow(exe));
    fixture.reset();
    // The pass keeps its answer even after the process has gone, failures included.
    EXPECT_EQ(cached_process_path(scan, process_id), narrow(exe));
    EXPECT_EQ(cached_process_path(scan, 0), std::nullopt);
    // Two entries, one for the fixture's id and one for 0; the repeated lookup added nothing.
    EXPECT_EQ(scan.process_paths.size(), 2u);
}

TEST(ProgramDisplayPath, PathInItsOwnCaseOrAnExistingAlias) {
    const std::string tool = "C:\\Tools\\My App.exe";
    EXPECT_EQ(program_display_path(canonical_program_key(tool), tool), tool);
    // Notepad in the Windows folder is listed under its System32 alias, which exists here.
    const std::string notepad = "C:\\windows\\notepad.exe";
    ASSERT_EQ(canonical_program_key(notepad), "c:\\windows\\system32\\notepad.exe");
    EXPECT_EQ(program_display_path(canonical_program_key(notepad), notepad),
              "c:\\windows\\system32\\notepad.exe");
    // An alias that names no file keeps the reported path.
    EXPECT_EQ(program_display_path("c:\\nowhere\\system32\\calc.exe", "C:\\Nowhere\\calc.exe"),
              "C:\\Nowhere\\calc.exe");
    // Store package keys are never shown, even when a file exists at the key.
    const TempFolder temp;
    const std::wstring package_key_file = temp.path() + L"\\windowsapps\\acme_x64__p\\app.exe";
    std::filesystem::create_directories(std::filesystem::path(package_key_file).parent_path());
    std::ofstream(std::filesystem::path(package_key_file)).close();
    const std::string key = unicode_lower(narrow(package_key_file));
    ASSERT_TRUE(is_existing_file(key));
    const std::string reported =
        narrow(temp.path()) + "\\WindowsApps\\Acme_1.0.0.0_x64__p\\App.exe";
    EXPECT_EQ(program_display_path(key, reported), reported);

    ProgramPaths programs;
    // Both calls use one key, so the second must leave the path recorded by the first in place.
    record_program_path(programs, "c:\\a.exe", "C:\\A.exe");
    record_program_path(programs, "c:\\a.exe", "C:\\other\\A.exe");
    EXPECT_EQ(programs.at("c:\\a.exe"), "C:\\A.exe");
}

TEST(ShellExeFromTitle, UsesWindirAsRead) {
    wchar_t windir[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"WINDIR", windir, MAX_PATH), 0u);
    EXPECT_EQ(shell_exe_from_title("Command Prompt"), narrow(windir) + "\\System32\\cmd.exe");
    // The environment belongs to the whole test process, so the value read above is put back at
    // the end for later tests.
    SetEnvironmentVariableW(L"WINDIR", nullptr);
    EXPECT_EQ(shell_exe_from_title("Command Prompt"), std::nullopt);
    SetEnvironmentVariableW(L"WINDIR", windir);
}
