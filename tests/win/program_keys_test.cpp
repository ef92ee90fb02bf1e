/*
 * Checks how a path or shortcut turns into the key that identifies a program, and how open windows
 * are found by such targets. The tests build up from plain text rules that depend on WINDIR,
 * through real folders and shortcut files, to the windows of a running fixture program. Files live
 * in a TempFolder for each test, and shortcuts are written first and then read back through the
 * functions under test. No key at all, std::nullopt, is the expected result for a target that is
 * not a program.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include "support/fixture_process.hpp"
#include "support/shortcut_file.hpp"
#include "win/com_apartment.hpp"
#include "win/com_ptr.hpp"
#include "win/open_windows.hpp"
#include "win/program_keys.hpp"

namespace {

// Sets WINDIR for one test and puts the old value back.
class WindirOverride {
  public:
    explicit WindirOverride(const wchar_t* value) {
        wchar_t buffer[MAX_PATH] = {};
        // A result of 0 means that there is nothing to remember, so old_ stays empty and the
        // destructor removes the variable instead of setting it to empty text. The old value must
        // be read before the new one replaces it.
        if (GetEnvironmentVariableW(L"WINDIR", buffer, MAX_PATH) > 0) {
            old_ = buffer;
        }
        // A null value removes the variable, which the test uses to run without WINDIR.
        SetEnvironmentVariableW(L"WINDIR", value);
    }
    WindirOverride(const WindirOverride&) = delete;
    WindirOverride& operator=(const WindirOverride&) = delete;
    ~WindirOverride() { SetEnvironmentVariableW(L"WINDIR", old_ ? old_->c_str() : nullptr); }

  private:
    std::optional<std::wstring> old_;
};

} // namespace

TEST(CanonicalProgramKey, ReadsWindirOnEveryCall) {
    {
        const WindirOverride windir(L"C:\\Windows");
        // With WINDIR known, notepad.exe directly in the Windows folder gets the key of the copy
        // in system32, so both paths count as one program.
        EXPECT_EQ(canonical_program_key("C:\\Windows\\notepad.exe"),
                  "c:\\windows\\system32\\notepad.exe");
        EXPECT_EQ(canonical_program_key(
                      "C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.5_x64__pub\\Notes.exe"),
                  "c:\\program files\\windowsapps\\acme.notes_x64__pub\\notes.exe");
    }
    {
        // Without WINDIR neither rule applies: the path is just lowercased, and the package
        // version stays in the key.
        const WindirOverride windir(nullptr);
        EXPECT_EQ(canonical_program_key("C:\\Windows\\notepad.exe"), "c:\\windows\\notepad.exe");
        EXPECT_EQ(canonical_program_key(
                      "C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.5_x64__pub\\Notes.exe"),
                  "c:\\program files\\windowsapps\\acme.notes_2.1.0.5_x64__pub\\notes.exe");
    }
    {
        // Not valid Unicode: an unpaired surrogate.
        const wchar_t broken[] = {L'C', L':', 0xD800, 0};
        // A WINDIR that can't be converted to valid Unicode must act like an absent one, and not
        // fail the call.
        const WindirOverride windir(broken);
        EXPECT_EQ(canonical_program_key("C:\\Windows\\notepad.exe"), "c:\\windows\\notepad.exe");
    }
}

TEST(TargetProgramKey, PathRulesAndFolders) {
    TempFolder folder;
    const std::string base = narrow(folder.path());
    // A folder whose name ends in .exe, to show that the extension alone does not make a target a
    // program.
    std::filesystem::create_directories(std::filesystem::path(folder.path() + L"\\Old.exe"));
    const std::string key_of_tool = canonical_program_key("C:\\Tools\\App.EXE");
    EXPECT_EQ(target_program_key("C:\\Tools\\App.EXE"), key_of_tool);
    EXPECT_EQ(key_of_tool, "c:\\tools\\app.exe");
    // No drive, a path relative to the drive's current folder, another extension, an extension
    // with no name before it, a rooted path without a drive, and empty text.
    const char* none[] = {"App.exe",         "C:App.exe",        "C:\\Tools\\readme.txt",
                          "C:\\Tools\\.exe", "\\Tools\\App.exe", ""};
    for (const char* target : none) {
        EXPECT_EQ(target_program_key(target), std::nullopt) << target;
    }
    EXPECT_EQ(target_program_key(base + "\\Old.exe"), std::nullopt);
    // A file that doesn't exist still gets a key, since the key comes from the path; only an
    // existing folder is turned away.
    EXPECT_TRUE(target_program_key(base + "\\Missing.exe").has_value());
}

TEST(TargetProgramKey, ShortcutsResolveToTheirStoredTarget) {
    TempFolder folder;
    const std::wstring exe = folder.copy_fixture(L"Linked Tool.exe");
    const std::wstring text_file = folder.path() + L"\\notes.txt";
    std::ofstream(std::filesystem::path(text_file)) << "notes";
    const std::wstring doomed = folder.copy_fixture(L"doomed.exe");
    const std::wstring& base = folder.path();
    make_shortcut(base + L"\\tool.lnk", exe);
    make_shortcut(base + L"\\TOOL UPPER.LNK", exe);
    make_shortcut(base + L"\\with args.lnk", exe, L"--flag");
    make_shortcut(base + L"\\folder.lnk", base);
    make_shortcut(base + L"\\text.lnk", text_file);
    make_shortcut(base + L"\\doomed.lnk", doomed);
    // Removed after its shortcut was made, so doomed.lnk points to nothing. Its key must still
    // come from the path stored in the link.
    std::filesystem::remove(std::filesystem::path(doomed));
    std::ofstream(std::filesystem::path(base + L"\\garbage.lnk")) << "not a shortcut";

    const auto key = canonical_program_key(narrow(exe));
    EXPECT_EQ(target_program_key(narrow(base + L"\\tool.lnk")), key);
    EXPECT_EQ(target_program_key(narrow(base + L"\\TOOL UPPER.LNK")), key);
    EXPECT_EQ(target_program_key(narrow(base + L"\\doomed.lnk")),
              canonical_program_key(narrow(doomed)));
    // A link with arguments gets no key although it points to the same exe as tool.lnk. The others
    // lead to a folder, to a text file, or can't be read as a shortcut at all.
    for (const wchar_t* name :
         {L"\\with args.lnk", L"\\folder.lnk", L"\\text.lnk", L"\\garbage.lnk", L"\\absent.lnk"}) {
        EXPECT_EQ(target_program_key(narrow(base + name)), std::nullopt) << narrow(name);
    }
    {
        // resolve_shortcut_target is called here with an apartment already open, while the
        // target_program_key calls above ran without one set up by the test.
        const ComApartment apartment;
        EXPECT_EQ(resolve_shortcut_target(narrow(base + L"\\tool.lnk")), narrow(exe));
        EXPECT_EQ(resolve_shortcut_target(narrow(base + L"\\with args.lnk")), std::nullopt);
        EXPECT_EQ(resolve_shortcut_target(narrow(base + L"\\garbage.lnk")), std::nullopt);
    }
    // A thread already in a multithreaded apartment still resolves, and stays in it.
    std::thread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(target_program_key(narrow(base + L"\\tool.lnk")), key);
        // S_FALSE says that the thread is still in the multithreaded apartment. Had the call above
        // left it, this would be S_OK. Both successful calls count, hence the two CoUninitialize
        // calls.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST(TargetProgramKey, ALinkWithoutAFileSystemPathResolvesToEmptyText) {
    TempFolder folder;
    const std::wstring file = folder.path() + L"\\computer.lnk";
    {
        const ComApartment apartment;
        ComPtr<IShellLinkW> link;
        ASSERT_TRUE(
            SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkW, reinterpret_cast<void**>(link.put()))));
        // The computer folder has no path in the file system, so the link can store it only as an
        // item ID list.
        PIDLIST_ABSOLUTE computer = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer)));
        const HRESULT set = link->SetIDList(computer);
        // Freed before the result is checked, because a failed ASSERT returns at once and would
        // leak the list.
        CoTaskMemFree(computer);
        ASSERT_TRUE(SUCCEEDED(set));
        ComPtr<IPersistFile> persist;
        ASSERT_TRUE(SUCCEEDED(
            link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.put()))));
        ASSERT_TRUE(SUCCEEDED(persist->Save(file.c_str(), TRUE)));
        // Empty text means that the link was read but holds no path, unlike std::nullopt for one
        // that is refused. target_program_key still gives no key, as empty text is no program
        // path.
        EXPECT_EQ(resolve_shortcut_target(narrow(file)), "");
    }
    EXPECT_EQ(target_program_key(narrow(file)), std::nullopt);
}

TEST(OpenWindows, ShortcutAndItsExecutableAnswerTheSameList) {
    TempFolder folder;
    const std::wstring exe = folder.copy_fixture(L"linked.exe");
    const std::wstring shortcut = folder.path() + L"\\Linked.lnk";
    make_shortcut(shortcut, exe);
    auto fixture = start_fixture(
        exe, {L"--window", L"--title=Linked one", L"--window", L"--title=Linked two"});
    ASSERT_TRUE(fixture);
    // Five targets give two entries: the repeated exe is one entry, and the folder and the absent
    // program have none. Entries are keyed by the target as it was passed, so the shortcut and its
    // exe each have their own, with the same two windows.
    const auto answer = windows_of_targets(
        {narrow(shortcut), narrow(exe), narrow(exe), narrow(folder.path()), "C:\\absent.exe"});
    ASSERT_EQ(answer.size(), 2u);
    ASSERT_EQ(answer.at(narrow(exe)).size(), 2u);
    EXPECT_EQ(open_window_map_to_json(answer).at(narrow(shortcut)),
              open_window_map_to_json(answer).at(narrow(exe)));
    EXPECT_TRUE(windows_of_targets({}).empty());
    EXPECT_TRUE(windows_of_targets({"relative.exe", narrow(folder.path())}).empty());
}
