// The portable marker and the switches, seen by a copy of this test program started as a real
// process from a folder of the test's own, with a command line and a current folder of the test's
// choosing. The copy runs the probe below and writes what it found to a file.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/data_folder.hpp"
#include "support/program_copy.hpp"

namespace {

namespace fs = std::filesystem;

// Set by run() and inherited by the copy. It carries the report's path and also marks the process
// as a copy: the probe skips without it, and the fixture's tests skip with it.
constexpr const wchar_t* PROBE_OUTPUT = L"TESSARIN_PROBE_OUTPUT";
constexpr const wchar_t* PROBE_DELETE_MARKER = L"TESSARIN_PROBE_DELETE_MARKER";

// The call returns the length without the terminator on success, 0 for a missing variable, and the
// needed size when the buffer is too small. Values of up to 1023 characters are therefore
// returned, and a longer one reads as empty, just like an unset one.
std::wstring environment(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Converts in two calls, the first only measuring. The length is passed explicitly, so no
// terminator is counted or written into the result. Empty text makes both calls return 0 and gives
// an empty string.
std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::string describe(const std::optional<fs::path>& folder) {
    return folder ? utf8(folder->wstring()) : "none";
}

// Runs only inside the started copy.
TEST(DataFolderProbe, Report) {
    const std::wstring output = environment(PROBE_OUTPUT);
    if (output.empty()) {
        GTEST_SKIP() << "runs only as the started copy";
    }
    std::ofstream out(fs::path(output), std::ios::binary);
    // Read before the marker is touched, so that the lines after the deletion can be compared with
    // it.
    out << "portable=" << describe(PORTABLE_DATA_DIR.get()) << "\n";
    if (!environment(PROBE_DELETE_MARKER).empty()) {
        const fs::path marker = fs::path(environment(PROBE_DELETE_MARKER));
        fs::remove(marker);
        out << "marker_exists=" << fs::exists(marker) << "\n";
        // The held value is reported next to a fresh computation, which tells a value kept since
        // before the deletion from one that follows the disk.
        out << "portable_after_delete=" << describe(PORTABLE_DATA_DIR.get()) << "\n";
        out << "portable_recomputed=" << describe(portable_data_dir()) << "\n";
    }
    const auto files = simulation_files_dir();
    // The variant holds either the folder or an error text. The "error:" prefix keeps a failure
    // from matching an expected path and shows its reason in the test output.
    out << "simulation_files="
        << (std::holds_alternative<fs::path>(files) ? utf8(std::get<fs::path>(files).wstring())
                                                    : "error:" + std::get<std::string>(files))
        << "\n";
    // Without boolalpha a bool is written as 0 or 1, which is what the switch cases compare with.
    out << "background=" << background_requested() << "\n";
    out << "simulate=" << simulate_first_run_requested() << "\n";
}

// A folder with a copy of this program in it, removed at the end.
class CopiedProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // Keeps a started copy from making and starting copies of its own.
        if (!environment(PROBE_OUTPUT).empty()) {
            GTEST_SKIP();
        }
        wchar_t self[MAX_PATH] = {};
        ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
        const ProgramCopy copy = copy_program(L"tessarin-data-folder-", self);
        root_ = copy.root;
        folder_ = copy.folder;
        elsewhere_ = copy.elsewhere;
    }
    void TearDown() override {
        // The error_code form does not throw when something cannot be removed. After a skipped
        // SetUp root_ is still empty, and there is nothing to remove.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path exe() const { return folder_ / L"Tessarin.exe"; }
    fs::path marker() const { return folder_ / L"Tessarin.portable"; }

    // Starts the copy with `arguments` after its program path, from the folder "elsewhere", and
    // answers what the probe wrote, key by key.
    std::map<std::string, std::string> run(const std::wstring& arguments,
                                           const std::wstring& delete_marker = L"") {
        const fs::path output = root_ / L"probe.txt";
        // A test may call run() several times. Removing the old report means a copy that writes
        // nothing gives an empty map, not the previous answers.
        fs::remove(output);
        SetEnvironmentVariableW(PROBE_OUTPUT, output.c_str());
        // A null value removes the variable, which keeps the probe out of its deletion branch.
        SetEnvironmentVariableW(PROBE_DELETE_MARKER,
                                delete_marker.empty() ? nullptr : delete_marker.c_str());
        // The path is quoted because it may contain spaces. `arguments` is appended as it stands,
        // so each test controls its own quoting, and the filter limits the copy to the probe.
        std::wstring line =
            L"\"" + exe().wstring() + L"\" --gtest_filter=DataFolderProbe.Report " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, hence the mutable buffer. The null
        // environment lets the copy inherit the variables set above.
        const BOOL started = CreateProcessW(exe().c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                                            nullptr, elsewhere_.c_str(), &startup, &process);
        // Cleared as soon as the copy has its own environment. Left set, it would make the next
        // test's SetUp take this process for a copy and skip.
        SetEnvironmentVariableW(PROBE_OUTPUT, nullptr);
        SetEnvironmentVariableW(PROBE_DELETE_MARKER, nullptr);
        if (!started) {
            ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
            return {};
        }
        WaitForSingleObject(process.hProcess, 60000);
        // Starts as a failure in case the code cannot be read. A copy still running after the 60
        // seconds reports STILL_ACTIVE, 259, which fails the check below as well.
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(code, 0u);

        std::map<std::string, std::string> report;
        std::ifstream in(output);
        for (std::string entry; std::getline(in, entry);) {
            // Splits at the first equals sign, so a value may contain more of them: "background=1"
            // gives key "background" and value "1". A key the probe did not write later reads as
            // an empty string, which fails the comparison.
            const auto equals = entry.find('=');
            report[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        EXPECT_FALSE(report.empty()) << "the probe wrote nothing";
        return report;
    }

    fs::path root_;
    fs::path folder_;
    fs::path elsewhere_;
};

std::string roaming_folder() {
    PWSTR folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
        return "";
    }
    // Copied before the shell's buffer is freed; the caller owns that buffer and must release it
    // with CoTaskMemFree.
    std::string text = utf8(folder);
    CoTaskMemFree(folder);
    return text;
}

TEST_F(CopiedProgram, WithoutMarkerItIsInstalled) {
    auto report = run(L"");
    EXPECT_EQ(report["portable"], "none");
    EXPECT_EQ(report["simulation_files"], roaming_folder() + "\\com.calvidore.tessarin");
}

TEST_F(CopiedProgram, AnEmptyMarkerFileMakesItPortableBesideTheExecutable) {
    std::ofstream(marker()).close();
    auto report = run(L"");
    const std::string data = utf8((folder_ / L"Data").wstring());
    EXPECT_EQ(report["portable"], data);
    EXPECT_EQ(report["simulation_files"], data);
    // The copy runs with `elsewhere_` as its current folder, so a data folder made relative to
    // that would turn up here.
    EXPECT_FALSE(fs::exists(elsewhere_ / L"Data"));
}

TEST_F(CopiedProgram, AMarkerWithContentCountsToo) {
    std::ofstream(marker()) << "portable, please\r\n";
    EXPECT_EQ(run(L"")["portable"], utf8((folder_ / L"Data").wstring()));
}

TEST_F(CopiedProgram, AFolderNamedLikeTheMarkerDoesNotCount) {
    fs::create_directory(marker());
    EXPECT_EQ(run(L"")["portable"], "none");
}

TEST_F(CopiedProgram, AMarkerInTheCurrentFolderDoesNotCount) {
    std::ofstream(elsewhere_ / L"Tessarin.portable").close();
    EXPECT_EQ(run(L"")["portable"], "none");
}

TEST_F(CopiedProgram, DeletingTheMarkerWhileRunningChangesNothing) {
    std::ofstream(marker()).close();
    auto report = run(L"", marker().wstring());
    const std::string data = utf8((folder_ / L"Data").wstring());
    EXPECT_EQ(report["marker_exists"], "0");
    EXPECT_EQ(report["portable"], data);
    EXPECT_EQ(report["portable_after_delete"], data);
    // Only the fresh computation sees that the marker is gone; the value read earlier stays in
    // force for the life of the process.
    EXPECT_EQ(report["portable_recomputed"], "none");
}

TEST_F(CopiedProgram, SwitchesAreWholeCaseSensitiveArguments) {
    struct SwitchCase {
        const wchar_t* arguments;
        const char* background;
        const char* simulate;
    };
    // Quotes are resolved before the comparison, so `"--back"ground` is the switch `--background`,
    // while `"--background "` keeps its trailing space and is not. Other case, a single dash, an
    // added `=1`, a missing last letter or a leading `x` must each leave the switch off.
    const SwitchCase cases[] = {
        {L"", "0", "0"},
        {L"--background", "1", "0"},
        {L"--simulate-first-run", "0", "1"},
        {L"--simulate-first-run --background", "1", "1"},
        {L"\"--background\" \"--simulate-first-run\"", "1", "1"},
        {L"--Background --Simulate-First-Run", "0", "0"},
        {L"-background -simulate-first-run", "0", "0"},
        {L"--background=1 --simulate-first-run=yes", "0", "0"},
        {L"--backgroun --simulate-first-ru", "0", "0"},
        {L"\"--background \" x--simulate-first-run", "0", "0"},
        {L"\"--back\"ground --simulate\"-first-run\"", "1", "1"},
    };
    for (const SwitchCase& c : cases) {
        auto report = run(c.arguments);
        EXPECT_EQ(report["background"], c.background) << utf8(c.arguments);
        EXPECT_EQ(report["simulate"], c.simulate) << utf8(c.arguments);
    }
}

} // namespace
