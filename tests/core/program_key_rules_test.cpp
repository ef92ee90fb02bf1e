/*
 * Checks the rules that turn a program's path into a stable key, so that different paths to one
 * program give the same text. Paths are lower-cased and get backslashes; some system programs and
 * their store packages fold to one system32 path, and other packages lose their version number.
 * The tables pair an input path with its expected key, and the Windows folder is passed in as an
 * optional value, so the results do not depend on the machine running the tests.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/program_key_rules.hpp"

namespace {

// Given in mixed case on purpose: the keys hold it lower-cased, so the function has to fold the
// folder as well as the path before comparing.
const std::optional<std::string> windows_folder = "C:\\Windows";

// A path as given and the exact key expected for it.
struct KeyCase {
    const char* path;
    const char* key;
};

} // namespace

TEST(ProgramKeyFor, FoldsAliasesAndPackageVersions) {
    const KeyCase cases[] = {
        {"C:/Program Files/Tools/Viewer.EXE", "c:\\program files\\tools\\viewer.exe"},
        {"C:\\Windows\\notepad.exe", "c:\\windows\\system32\\notepad.exe"},
        {"C:\\Windows\\System32\\notepad.exe", "c:\\windows\\system32\\notepad.exe"},
        {"C:\\WINDOWS\\SysWOW64\\calc.exe", "c:\\windows\\system32\\calc.exe"},
        {"C:\\Windows\\SysWOW64\\mspaint.exe", "c:\\windows\\system32\\mspaint.exe"},
        {"C:\\Windows\\SysWOW64\\SnippingTool.exe", "c:\\windows\\system32\\snippingtool.exe"},
        {"C:\\Windows\\SysWOW64\\cmd.exe", "c:\\windows\\syswow64\\cmd.exe"},
        {"C:\\Windows\\SysWOW64\\sub\\calc.exe", "c:\\windows\\syswow64\\sub\\calc.exe"},
        {"C:\\Windows\\Notepad.exe.bak", "c:\\windows\\notepad.exe.bak"},
        {"C:\\Program Files\\WindowsApps\\Microsoft.WindowsCalculator_11.2307.4.0_x64__"
         "8wekyb3d8bbwe\\CalculatorApp.exe",
         "c:\\windows\\system32\\calc.exe"},
        {"C:\\Program Files\\WindowsApps\\Microsoft.WindowsCalculator_11.2307.4.0_x64__"
         "8wekyb3d8bbwe\\Calculator.exe",
         "c:\\windows\\system32\\calc.exe"},
        {"C:\\Program Files\\WindowsApps\\Microsoft.WindowsNotepad_11.2312.18.0_x64__"
         "8wekyb3d8bbwe\\Notepad\\Notepad.exe",
         "c:\\windows\\system32\\notepad.exe"},
        {"C:\\Program Files\\WindowsApps\\Microsoft.Paint_11.2302.20.0_x64__8wekyb3d8bbwe\\"
         "PaintApp\\mspaint.exe",
         "c:\\windows\\system32\\mspaint.exe"},
        {"C:\\Program Files\\WindowsApps\\Microsoft.ScreenSketch_11.2302.20.0_x64__"
         "8wekyb3d8bbwe\\SnippingTool\\SnippingTool.exe",
         "c:\\windows\\system32\\snippingtool.exe"},
        {"C:\\Program Files\\WindowsApps\\Microsoft.WindowsCalculator_11.2307.4.0_x64__"
         "8wekyb3d8bbwe\\Other.exe",
         "c:\\program "
         "files\\windowsapps\\microsoft.windowscalculator_x64__8wekyb3d8bbwe\\other.exe"},
        {"C:\\Program Files\\WindowsApps\\Microsoft.Paint_11.2302.20.0_x64__otherpublisher\\"
         "PaintApp\\mspaint.exe",
         "c:\\program "
         "files\\windowsapps\\microsoft.paint_x64__otherpublisher\\paintapp\\mspaint.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.5_x64__a1b2c3d4e5f6g\\App\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_x64__a1b2c3d4e5f6g\\app\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.2.0.0_x64__a1b2c3d4e5f6g\\App\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_x64__a1b2c3d4e5f6g\\app\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_+2.1.0.65535_x64__pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_x64__pub\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.5_x64__pub\\",
         "c:\\program files\\windowsapps\\acme.notes_x64__pub\\"},
        // Near misses keep their version.
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0_x64__pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.1.0_x64__pub\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.70000_x64__pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.1.0.70000_x64__pub\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.65536_x64__pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.1.0.65536_x64__pub\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.5_x64_pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.1.0.5_x64_pub\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.5_x64__pub_extra\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.1.0.5_x64__pub_extra\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.+.0.5_x64__pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.+.0.5_x64__pub\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.-1.0.5_x64__pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.-1.0.5_x64__pub\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2..0.5_x64__pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2..0.5_x64__pub\\notes.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.++1.0.5_x64__pub\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.++1.0.5_x64__pub\\notes.exe"},
        {"C:\\Users\\Someone\\AppData\\Local\\Microsoft\\WindowsApps\\notepad.exe",
         "c:\\users\\someone\\appdata\\local\\microsoft\\windowsapps\\notepad.exe"},
        // Only the last "\windowsapps\" counts.
        {"C:\\WindowsApps\\A_1.0.0.0_x64__p\\WindowsApps\\B_1.0.0.0_x64__p\\b.exe",
         "c:\\windowsapps\\a_1.0.0.0_x64__p\\windowsapps\\b_x64__p\\b.exe"},
        {"C:\\WindowsApps\\A_1.0.0.0_x64__p\\WindowsApps\\b.exe",
         "c:\\windowsapps\\a_1.0.0.0_x64__p\\windowsapps\\b.exe"},
        {"C:\\Users\\ÄRGER\\Tool.exe", "c:\\users\\ärger\\tool.exe"},
        {"C:\\ΟΔΟΣ\\ΑΣ.exe", "c:\\οδος\\ασ.exe"}, // "." is case-ignorable,
    };
    // The Greek row covers the two lower-case forms of sigma. At the end of a folder name it
    // becomes the final form, but before ".exe" the letters after the dot still count as following
    // it, so it takes the ordinary form.
    for (const auto& c : cases) {
        EXPECT_EQ(program_key_for(c.path, windows_folder), c.key) << c.path;
    }
}

TEST(ProgramKeyFor, WindowsFolderIsLowerCasedButOtherwiseKept) {
    // The alias follows the folder passed in, not a fixed C:\Windows.
    EXPECT_EQ(program_key_for("D:\\WinNT\\NOTEPAD.EXE", std::string("D:\\WinNT")),
              "d:\\winnt\\system32\\notepad.exe");
    // A trailing backslash in WINDIR stays, so the alias no longer matches a single separator.
    EXPECT_EQ(program_key_for("C:\\Windows\\notepad.exe", std::string("C:\\Windows\\")),
              "c:\\windows\\notepad.exe");
    // With the folder ending in a backslash, the alias is that folder plus another backslash and
    // the file name. Only a path with a doubled separator matches it, and the doubling is carried
    // into the key.
    EXPECT_EQ(program_key_for("C:\\Windows\\\\notepad.exe", std::string("C:\\Windows\\")),
              "c:\\windows\\\\system32\\notepad.exe");
}

// Without a Windows folder the package rule is off too: the Acme.Notes version stays in the key.
// Slashes still become backslashes, as the last row shows.
TEST(ProgramKeyFor, WithoutWindowsFolderOnlyLowerCases) {
    const KeyCase cases[] = {
        {"C:\\Windows\\notepad.exe", "c:\\windows\\notepad.exe"},
        {"C:\\Windows\\SysWOW64\\calc.exe", "c:\\windows\\syswow64\\calc.exe"},
        {"C:\\Program Files\\WindowsApps\\Acme.Notes_2.1.0.5_x64__pub\\App\\Notes.exe",
         "c:\\program files\\windowsapps\\acme.notes_2.1.0.5_x64__pub\\app\\notes.exe"},
        {"C:/A/B.EXE", "c:\\a\\b.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(program_key_for(c.path, std::nullopt), c.key) << c.path;
    }
}
