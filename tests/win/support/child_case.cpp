/*
 * Runs one gtest case in a child process and judges it from three sources: the exit code, the
 * captured standard error and the JSON report that gtest writes. run_child_case names two
 * temporary files, passes the report's path on the command line and hands the child an inheritable
 * handle for its errors. Both files are read once the wait for the child is over, and then
 * removed.
 */
#include "support/child_case.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/utf16.hpp"
#include "support/fixture_process.hpp"
#include "support/hotkey_support.hpp"
#include "win/unique_handle.hpp"

namespace {

namespace fs = std::filesystem;

// Builds a path and creates nothing. The process id keeps parallel test processes apart and the
// counter keeps calls within one process apart: the first two calls in process 812 end in 812-0
// and 812-1.
fs::path unique_temp_file(const wchar_t* stem) {
    static int counter = 0;
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    return fs::path(temp) / (std::wstring(stem) + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(counter++));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the report lists `test` alone, run to its end.
bool completed_alone(const std::string& report, const std::string& test) {
    // With exceptions off, a missing or broken report parses to a discarded value, which is no
    // object, so the answer is false.
    const auto json = nlohmann::json::parse(report, nullptr, false);
    if (!json.is_object() || !json.contains("testsuites"))
        return false;
    int run = 0;
    bool found = false;
    for (const auto& suite : json["testsuites"]) {
        for (const auto& each : suite.value("testsuite", nlohmann::json::array())) {
            if (each.value("status", "") != "RUN")
                continue;
            ++run;
            // Overwritten by each case that ran, so it speaks for the last one; the count of
            // exactly one makes that the only one.
            found = suite.value("name", "") + "." + each.value("name", "") == test &&
                    each.value("result", "") == "COMPLETED";
        }
    }
    return run == 1 && found;
}

} // namespace

ChildCase run_child_case(const std::wstring& exe, const std::wstring& test,
                         const std::vector<std::wstring>& arguments, DWORD timeout_ms) {
    const fs::path report = unique_temp_file(L"tessarin-child-report-");
    const fs::path errors = unique_temp_file(L"tessarin-child-errors-");
    std::wstring command_line = quote_argument(exe);
    for (const auto& argument : arguments)
        command_line += L" " + quote_argument(argument);
    command_line += L" " + quote_argument(L"--gtest_filter=" + test);
    command_line += L" " + quote_argument(L"--gtest_output=json:" + report.wstring());

    ChildCase outcome;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle error_file(CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = error_file.get();
    PROCESS_INFORMATION info{};
    // The command line goes in as a writable buffer because CreateProcessW may change it. When the
    // start fails, exit_code keeps its -1.
    if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &info)) {
        UniqueHandle process(info.hProcess);
        CloseHandle(info.hThread);
        // Pump while waiting: the child's input and window messages may reach this thread.
        pump_until([&] { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; },
                   timeout_ms);
        // Still running here means that the time is up; the child is then ended with 99, which
        // becomes its exit_code.
        if (WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 99);
            WaitForSingleObject(process.get(), 5000);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        outcome.exit_code = static_cast<int>(code);
    }
    // This handle does not share deletion, so the file could not be removed below while it is
    // open.
    error_file.reset();
    outcome.error_output = read_file(errors);
    outcome.completed = completed_alone(read_file(report), wide_to_string(test));
    std::error_code ignored;
    fs::remove(report, ignored);
    fs::remove(errors, ignored);
    return outcome;
}
