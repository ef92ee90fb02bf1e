/*
 * Checks which programs and folders are suggested on a first run and in what order. The
 * Suggestions tests plant usage records in the registry and shortcuts with chosen times, call
 * collect_suggestions, and compare the result as lines of text. Group 0 holds programs, with the
 * browser first, then the Windows tools, then programs from usage records; group 1 holds folders
 * from shortcuts. Ages are counted from a start time taken once per test. Environment variables
 * and the "https" opener are shared state, so scoped objects change them and put them back.
 */
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shobjidl.h>

#include "core/rot13.hpp"
#include "core/unicode_lower.hpp"
#include "core/utf16.hpp"
#include "support/suggestion_sources.hpp"
#include "support/usage_records.hpp"
#include "win/com_apartment.hpp"
#include "win/com_ptr.hpp"
#include "win/known_folder.hpp"
#include "win/program_keys.hpp"
#include "win/suggestions.hpp"

// First-run suggestions from usage records and recent-items shortcuts planted in the prefix: the
// real UserAssist key of HKEY_CURRENT_USER and the real recent-items folder.

namespace {

namespace fs = std::filesystem;

// Times count 100-nanosecond steps, as FILETIME does: 3,600 seconds times 10,000,000.
constexpr std::int64_t HOUR = 36000000000;
constexpr std::int64_t DAY = 24 * HOUR;
constexpr std::int64_t MINUTE = HOUR / 60;

// Lies directly on the drive and not under the temporary or application data folders, since
// folders below those roots are not suggested.
const fs::path BASE = L"C:\\TessarinSuggest";

// Splits the count into its low and high 32 bits. HOUR, for example, is 0x861C46800, which gives
// 0x61C46800 and 8.
FILETIME as_filetime(std::int64_t count) {
    const auto bits = static_cast<std::uint64_t>(count);
    return {static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

// Makes an empty file and any folders above it; the tests need programs that exist, not ones that
// run.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

// Takes the name already encoded, so that a test can plant one encoded by hand and not rely on
// rot13 for both writing and reading.
void plant_encoded(const std::wstring& encoded_name, DWORD type,
                   const std::vector<std::uint8_t>& data) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, USAGE_KEY, encoded_name.c_str(), type, data.data(),
                              static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

// Value names under UserAssist are stored in ROT13, so the readable name is encoded here. The type
// and size can be changed to plant records that must be rejected.
void plant_usage(const std::string& decoded_name, std::uint32_t runs, std::int64_t last_run,
                 DWORD type = REG_BINARY, std::size_t size = 72) {
    plant_encoded(utf8_to_wide(rot13(decoded_name)), type, usage_data(runs, last_run, size));
}

// Needs COM to be initialised on the calling thread, which the fixture's apartment member sees to.
void write_shortcut(const fs::path& link, const std::wstring& target, std::int64_t modified,
                    const wchar_t* arguments = nullptr) {
    ComPtr<IShellLinkW> shell_link;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_PPV_ARGS(shell_link.put())));
    ASSERT_HRESULT_SUCCEEDED(shell_link->SetPath(target.c_str()));
    if (arguments != nullptr) {
        ASSERT_HRESULT_SUCCEEDED(shell_link->SetArguments(arguments));
    }
    ComPtr<IPersistFile> file;
    ASSERT_HRESULT_SUCCEEDED(shell_link->QueryInterface(IID_PPV_ARGS(file.put())));
    ASSERT_HRESULT_SUCCEEDED(file->Save(link.c_str(), TRUE));
    // Both references are dropped before the link is opened again, so that this function's objects
    // no longer hold the file.
    file.reset();
    shell_link.reset();
    // The time is set after saving, because saving would stamp the file with the present time.
    // Permission to write attributes is all that SetFileTime needs.
    HANDLE handle =
        CreateFileW(link.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const FILETIME time = as_filetime(modified);
    // The two null pointers leave the creation and access times alone; only the modification time
    // counts here.
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
    CloseHandle(handle);
}

// Keeps the order of the list, which the tests compare as well.
std::vector<Suggestion> of_group(const std::vector<Suggestion>& list, std::uint64_t group) {
    std::vector<Suggestion> out;
    for (const Suggestion& suggestion : list) {
        if (suggestion.group_index == group)
            out.push_back(suggestion);
    }
    return out;
}

// Turns each suggestion into a line such as "1 Beta | C:\TessarinSuggest\folders\Beta", so that
// one comparison covers group, name, path and order, and a failure is readable.
std::vector<std::string> describe(const std::vector<Suggestion>& list) {
    std::vector<std::string> out;
    for (const Suggestion& suggestion : list)
        out.push_back(std::to_string(suggestion.group_index) + " " + suggestion.name + " | " +
                      suggestion.path);
    return out;
}

// Restores an environment variable when the test ends.
class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
        std::wstring old(32768, L'\0');
        // An empty variable and an unset one both give length 0; only the last error tells them
        // apart, so it is cleared first.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(name, old.data(), 32768);
        if (length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND)
            old_ = old.substr(0, length);
        // A null value removes the variable from the environment.
        SetEnvironmentVariableW(name, value);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    // A variable that was unset before is removed again, and one that was empty is set back to
    // empty.
    ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

  private:
    // The pointer is kept, not the text, so the name must outlive the object; the tests pass
    // literals.
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

class Suggestions : public testing::Test {
  protected:
    // Clearing also happens before the test, so that records and shortcuts from other use of the
    // prefix do not enter the list.
    void SetUp() override {
        recent = recent_items_folder();
        ASSERT_FALSE(recent.empty());
        clear_suggestion_sources(recent, BASE);
        fs::create_directories(BASE);
    }

    void TearDown() override { clear_suggestion_sources(recent, BASE); }

    // As a member it keeps COM initialised from before SetUp until after TearDown, which covers
    // writing shortcuts and collecting suggestions.
    ComApartment apartment;
    fs::path recent;
    // Taken once, so that all planted times are relative to the same moment.
    const std::int64_t start = filetime_now();
};

TEST_F(Suggestions, BrowserAndToolsComeFirst) {
    const auto list = collect_suggestions();
    std::vector<Suggestion> expected;
    wchar_t windir[MAX_PATH] = {};
    GetEnvironmentVariableW(L"WINDIR", windir, MAX_PATH);
    // Wine's own program for opening links, which is the "https" opener in an unchanged prefix.
    const std::string browser = "c:\\windows\\system32\\winebrowser.exe";
    ASSERT_GE(list.size(), 1u);
    EXPECT_EQ(unicode_lower(list[0].path), browser);
    EXPECT_EQ(list[0].group_index, 0u);
    EXPECT_FALSE(list[0].name.empty());
    const std::pair<const char*, const wchar_t*> tools[] = {
        {"@explorer", L"\\explorer.exe"},
        {"@notepad", L"\\System32\\notepad.exe"},
        {"@calculator", L"\\System32\\calc.exe"},
    };
    std::vector<std::string> wanted;
    for (const auto& [name, relative] : tools) {
        const std::wstring path = std::wstring(windir) + relative;
        // Only tools present in the prefix are expected, in the table's order, so the test does
        // not depend on which ones Wine installs.
        if (fs::is_regular_file(path))
            wanted.push_back(std::string("0 ") + name + " | " + wide_to_string(path));
    }
    ASSERT_FALSE(wanted.empty()) << "the prefix has none of the Windows tools";
    const auto found = describe(list);
    // Skips the browser. With no records planted, the tools must be all that remains.
    EXPECT_EQ(std::vector<std::string>(found.begin() + 1, found.end()), wanted);
}

TEST_F(Suggestions, WithoutWindirNoToolsAreProposed) {
    // Without this variable the tools' paths cannot be built, so they must be left out, while the
    // browser stays.
    const ScopedVariable windir(L"WINDIR", nullptr);
    const auto list = collect_suggestions();
    ASSERT_FALSE(list.empty()) << "the browser does not depend on WINDIR";
    for (const Suggestion& suggestion : list) {
        EXPECT_NE(suggestion.name, "@explorer");
        EXPECT_NE(suggestion.name, "@notepad");
        EXPECT_NE(suggestion.name, "@calculator");
    }
}

TEST_F(Suggestions, UsageRecordsGiveTheEightMostUsedRecentPrograms) {
    const fs::path programs = BASE / "p";
    const char* names[] = {"first",     "newer",     "older",    "alpha",       "nova",
                           "Überblick", "c23",       "c22",      "c21",         "setup64",
                           "Unins000",  "appupdate", "Tessarin", "INSTALLER-x", "run-once",
                           "stale",     "future",    "short",    "dword"};
    // Each program gets a real file, including those to be rejected, so that a missing file is not
    // what rules them out.
    for (const char* name : names)
        touch(programs / (utf8_to_wide(name) + L".exe"));
    touch(BASE / "TEMP" / "tmp.exe");
    touch(programs / "readme.txt");
    const auto program_files = known_folder_path(FOLDERID_ProgramFiles);
    ASSERT_TRUE(program_files);
    // Placed in the real Program Files folder, so that a record that names the folder by its id
    // leads to an existing file.
    const fs::path in_program_files = fs::path(utf8_to_wide(*program_files)) / L"TessarinSuggest";
    touch(in_program_files / "pf.exe");
    const std::string p = wide_to_string(programs.wstring()) + "\\";

    // First in the key whether values are kept by name or by age: a value too long for the read
    // buffer, which the reading skips to go on with the next one.
    plant_encoded(L"0 longer than a record", REG_BINARY, usage_data(99, start - HOUR, 80));
    // Hand-encoded: C:\TessarinSuggest\p\first.exe.
    plant_encoded(L"P:\\GrffnevaFhttrfg\\c\\svefg.rkr", REG_BINARY, usage_data(30, start - HOUR));
    // This and the next record both have 28 runs, so the later run goes first.
    plant_usage(p + "newer.exe", 28, start - HOUR);
    // Two minutes inside the seven-day limit; the margin keeps the time the test takes from
    // pushing it over.
    plant_usage(p + "older.exe", 28, start - 7 * DAY + 2 * MINUTE);
    // Records may begin with a known folder's id in place of a path. This one is Program Files,
    // and the suggestion must show the full path.
    plant_usage("{905E63B6-C1BF-494E-B29C-65B732D3D21A}\\TessarinSuggest\\pf.exe", 27,
                start - HOUR);
    // Equal counts and times: the encoded names decide, "nycun" (alpha) above "abin" (nova).
    plant_usage(p + "alpha.exe", 26, start - 3 * HOUR);
    plant_usage(p + "nova.exe", 26, start - 3 * HOUR);
    plant_usage(p + "Überblick.exe", 24, start - HOUR);
    plant_usage(p + "c23.exe", 23, start - HOUR);
    plant_usage(p + "c22.exe", 22, start - HOUR); // the ninth that passes: not proposed
    plant_usage(p + "c21.exe", 21, start - HOUR);

    // Each of these has more runs than any above and fails one test.
    const std::string windir = wide_to_string(_wgetenv(L"WINDIR"));
    // These five files exist, ran an hour ago and have 99 runs, so only their names can rule them
    // out. The letter case varies to show that it does not matter.
    plant_usage(p + "setup64.exe", 99, start - HOUR);
    plant_usage(p + "Unins000.exe", 99, start - HOUR);
    plant_usage(p + "appupdate.exe", 99, start - HOUR);
    plant_usage(p + "Tessarin.exe", 99, start - HOUR);
    plant_usage(p + "INSTALLER-x.exe", 99, start - HOUR);
    plant_usage(wide_to_string(BASE.wstring()) + "\\TEMP\\tmp.exe", 99, start - HOUR);
    // A single run is not enough.
    plant_usage(p + "run-once.exe", 1, start - HOUR);
    // Two minutes past the seven-day limit, the counterpart of older.exe.
    plant_usage(p + "stale.exe", 99, start - 7 * DAY - 2 * MINUTE);
    plant_usage(p + "future.exe", 99, start + HOUR);
    // One byte short of the 72 that a record has.
    plant_usage(p + "short.exe", 99, start - HOUR, REG_BINARY, 71);
    plant_usage(p + "dword.exe", 99, start - HOUR, REG_DWORD, 4);
    plant_usage(p + "readme.txt", 99, start - HOUR);
    // No such file was created, so the record leads nowhere.
    plant_usage(p + "missing.exe", 99, start - HOUR);
    plant_usage(windir + "\\System32\\calc.exe", 99, start - HOUR);
    plant_usage(windir + "\\notepad.exe", 99, start - HOUR);
    // The id lacks its last digit, the next one is well formed but belongs to no folder, and the
    // third has no backslash after the brace; none may be turned into a path.
    plant_usage("{905E63B6-C1BF-494E-B29C-65B732D3D21}\\TessarinSuggest\\pf.exe", 99, start - HOUR);
    plant_usage("{00000000-0000-0000-0000-000000000001}\\TessarinSuggest\\pf.exe", 99,
                start - HOUR);
    plant_usage("{905E63B6-C1BF-494E-B29C-65B732D3D21A}TessarinSuggest\\pf.exe", 99, start - HOUR);
    // A path on a network share is not proposed, even though the record is recent and often used.
    plant_usage("\\\\server\\share\\first.exe", 99, start - HOUR);

    const auto programs_found = describe(of_group(collect_suggestions(), 0));
    const std::string pf = wide_to_string((in_program_files / "pf.exe").wstring());
    const std::vector<std::string> usage = {
        "0 first | " + p + "first.exe",         "0 newer | " + p + "newer.exe",
        "0 older | " + p + "older.exe",         "0 pf | " + pf,
        "0 alpha | " + p + "alpha.exe",         "0 nova | " + p + "nova.exe",
        "0 Überblick | " + p + "Überblick.exe", "0 c23 | " + p + "c23.exe",
    };
    ASSERT_GE(programs_found.size(), usage.size());
    // Compares the last eight entries only: the programs from usage records come after the browser
    // and the tools, whose number depends on the prefix.
    EXPECT_EQ(std::vector<std::string>(programs_found.end() - static_cast<long>(usage.size()),
                                       programs_found.end()),
              usage);
    // Lies outside BASE, the folder that the fixture clears.
    fs::remove_all(in_program_files);
}

TEST_F(Suggestions, RecentShortcutsGiveTheirFoldersNewestFirst) {
    const fs::path folders = BASE / "folders";
    // All of these folders exist, so each one left out of the result is dropped for the reason its
    // shortcut tests.
    for (const char* name :
         {"Projects", "Alpha", "Beta", "Edge", ".hidden", "Stale", "Later", "Args"})
        fs::create_directories(folders / name);
    touch(folders / "report.txt");
    // Lies below an excluded root, so its shortcut must give nothing.
    const fs::path in_appdata = fs::path(_wgetenv(L"APPDATA")) / L"TessarinSuggest";
    fs::create_directories(in_appdata);
    const std::wstring f = folders.wstring() + L"\\";

    // Leads to the same folder as Projects.lnk, in other letters. Paths are compared without
    // regard to case, so the folder appears once, with the spelling and place of the newer
    // shortcut.
    write_shortcut(recent / "Projects (2).lnk", L"C:\\TESSARINSUGGEST\\FOLDERS\\Projects",
                   start - HOUR);
    write_shortcut(recent / "Projects.lnk", f + L"Projects", start - 3 * HOUR);
    // Equal times: descending file names, so b.lnk (Beta) comes before a.lnk (Alpha).
    write_shortcut(recent / "a.lnk", f + L"Alpha", start - 2 * HOUR);
    write_shortcut(recent / "b.lnk", f + L"Beta", start - 2 * HOUR);
    // The extension in capitals counts too, and the time is just inside seven days.
    write_shortcut(recent / "edge.LNK", f + L"Edge", start - 7 * DAY + 2 * MINUTE);
    write_shortcut(recent / "stale.lnk", f + L"Stale", start - 7 * DAY - 2 * MINUTE);
    write_shortcut(recent / "later.lnk", f + L"Later", start + HOUR);
    // The target is a file, not a folder.
    write_shortcut(recent / "report.lnk", f + L"report.txt", start - HOUR);
    write_shortcut(recent / "hidden.lnk", f + L".hidden", start - HOUR);
    write_shortcut(recent / "root.lnk", L"C:\\", start - HOUR);
    write_shortcut(recent / "appdata.lnk", in_appdata.wstring(), start - HOUR);
    // A shortcut that passes arguments is left out, even though its target is an existing folder.
    write_shortcut(recent / "args.lnk", f + L"Args", start - HOUR, L"--flag");
    write_shortcut(recent / "gone.lnk", f + L"Gone", start - HOUR);
    touch(recent / "notes.txt");

    const std::string text = wide_to_string(f);
    EXPECT_EQ(describe(of_group(collect_suggestions(), 1)),
              (std::vector<std::string>{
                  "1 Projects | C:\\TESSARINSUGGEST\\FOLDERS\\Projects",
                  "1 Beta | " + text + "Beta",
                  "1 Alpha | " + text + "Alpha",
                  "1 Edge | " + text + "Edge",
              }));

    // An empty root holds every path: no folder at all.
    const ScopedVariable temp(L"TEMP", L"");
    // The same shortcuts gave four folders a moment ago, so the empty TEMP alone makes the
    // difference.
    EXPECT_TRUE(of_group(collect_suggestions(), 1).empty());
    fs::remove_all(in_appdata);
}

// The program that opens "https" links, by the open command of the machine's association, put
// back when the object goes.
class ScopedHttpsOpener {
  public:
    explicit ScopedHttpsOpener(const fs::path& program) {
        wchar_t value[1024] = {};
        // The size is in bytes, as RegGetValueW expects, not in characters.
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, HTTPS_COMMAND_KEY, nullptr, RRF_RT_REG_SZ, nullptr,
                         value, &size) == ERROR_SUCCESS)
            saved_ = value;
        set(L"\"" + program.wstring() + L"\" \"%1\"");
    }
    ScopedHttpsOpener(const ScopedHttpsOpener&) = delete;
    ScopedHttpsOpener& operator=(const ScopedHttpsOpener&) = delete;
    ~ScopedHttpsOpener() {
        if (saved_)
            set(*saved_);
    }

  private:
    static constexpr const wchar_t* HTTPS_COMMAND_KEY =
        L"Software\\Classes\\https\\shell\\open\\command";
    // The null value name stands for the key's default value, where Windows keeps an association's
    // open command.
    static void set(const std::wstring& command) {
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, HTTPS_COMMAND_KEY, nullptr, REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    std::optional<std::wstring> saved_;
};

// The browser step proposes the "https" opener only when it is an ".exe" file.
TEST_F(Suggestions, OnlyAnExeOpenerIsProposedAsTheBrowser) {
    // The letter case of the extension does not matter, and only the last extension counts:
    // "opener.exe.bat" is a batch file.
    const struct {
        const wchar_t* file;
        bool proposed;
    } cases[] = {
        {L"opener.exe", true},
        {L"OPENER2.EXE", true},
        {L"opener.com", false},
        {L"opener.exe.bat", false},
    };
    for (const auto& c : cases) {
        const fs::path program = BASE / c.file;
        SCOPED_TRACE(wide_to_string(program.wstring()));
        touch(program);
        // Lives for one pass of the loop and is gone before the next case sets its own program.
        const ScopedHttpsOpener opener(program);
        const auto list = collect_suggestions();
        // When the opener is refused, a tool may stand first instead, so the path is compared and
        // not just whether the list is empty.
        const bool proposed =
            !list.empty() && list.front().path == wide_to_string(program.wstring());
        EXPECT_EQ(proposed, c.proposed);
    }
}

TEST_F(Suggestions, NoRecordsAndNoShortcutsLeaveOnlyBrowserAndTools) {
    const auto list = collect_suggestions();
    // One browser and three tools at most.
    EXPECT_LE(list.size(), 4u);
    for (const Suggestion& suggestion : list)
        EXPECT_EQ(suggestion.group_index, 0u);
}

// The result follows a fixed order: TEMP, TMP, WINDIR, the two program folders, ProgramData, then
// local and roaming application data. The unset TMP and the malformed WINDIR are left out, while
// the empty value stays as an empty root.
TEST(ExcludedFolderRoots, LowerCasedInOrderWithoutUnsetOrInvalidValues) {
    const ScopedVariable temp(L"TEMP", L"C:\\Users\\ÄRGER\\Temp");
    const ScopedVariable tmp(L"TMP", nullptr);
    // Half of a surrogate pair has no UTF-8 form, so this value cannot be converted.
    const wchar_t lone_surrogate[] = {L'C', L':', L'\\', 0xD800, L'\0'};
    const ScopedVariable windir(L"WINDIR", lone_surrogate);
    const ScopedVariable program_files(L"ProgramFiles", L"C:\\Program Files");
    const ScopedVariable program_files_x86(L"ProgramFiles(x86)", L"");
    const ScopedVariable program_data(L"ProgramData", L"C:\\ProgramData");
    // Greek capitals here and the Ä in TEMP show that lower-casing goes beyond ASCII.
    const ScopedVariable local(L"LOCALAPPDATA", L"C:\\Users\\ΣΟΦΙΑ\\Local");
    const ScopedVariable roaming(L"APPDATA", L"C:\\Roaming");
    EXPECT_EQ(
        excluded_folder_roots(),
        (std::vector<std::string>{"c:\\users\\ärger\\temp", "c:\\program files", "",
                                  "c:\\programdata", "c:\\users\\σοφια\\local", "c:\\roaming"}));
}

TEST(KnownFolderPath, KnownAndUnknownIds) {
    const auto recent = known_folder_path(FOLDERID_Recent);
    ASSERT_TRUE(recent);
    EXPECT_TRUE(fs::path(utf8_to_wide(*recent)).is_absolute());
    // Well formed but assigned to no folder; the answer must be empty, not an empty path.
    const GUID unknown = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_FALSE(known_folder_path(unknown));
}

} // namespace
