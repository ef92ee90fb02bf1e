/*
 * Runs the program and the tray driver as child processes and observes them from outside, through
 * exit codes, output files, windows and the tray icon. start_tessarin must come first: it fills
 * the run object with the scratch folder, file paths and process handle that waiting, reading
 * standard error and the destructor then use.
 */
#include "support/tessarin_process.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <shellapi.h>

#include <gtest/gtest.h>

#include "support/fixture_process.hpp"
#include "support/paths.hpp"
#include "support/top_window.hpp"

namespace {

std::wstring scratch_folder() {
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp) + L"tessarin-run-" +
                          std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(counter++);
    std::filesystem::create_directories(folder);
    return folder;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TessarinProcess::~TessarinProcess() {
    // A zero timeout only asks whether the process still runs. TerminateProcess returns before the
    // process is gone, and files it still holds open could keep the folder from being removed,
    // hence the second wait.
    if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
    }
    // With an error code, remove_all reports a failure instead of throwing out of the destructor,
    // which would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

bool TessarinProcess::wait_exit(DWORD timeout_ms, DWORD& code) const {
    if (WaitForSingleObject(process.get(), timeout_ms) != WAIT_OBJECT_0)
        return false;
    return GetExitCodeProcess(process.get(), &code) != FALSE;
}

std::string TessarinProcess::standard_error() const {
    return read_file(stderr_file);
}

void start_tessarin(TessarinProcess& run, const std::wstring& exe) {
    run.folder = scratch_folder();
    run.url_file = run.folder + L"\\page.json";
    run.stderr_file = run.folder + L"\\stderr.txt";
    // The child can use the file only if the handle is inheritable and CreateProcessW is told to
    // inherit handles; both are needed.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle error_file(CreateFileW(run.stderr_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(error_file);
    // The child gets a copy of this process's environment when it is created, so the variable is
    // set just before and cleared straight after, ahead of the assertion that may return early.
    SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", run.url_file.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = error_file.get();
    startup.hStdError = error_file.get();
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it needs a modifiable string.
    std::wstring line = quote_argument(exe);
    const BOOL started = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, run.folder.c_str(), &startup, &info);
    SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", nullptr);
    ASSERT_TRUE(started) << GetLastError();
    CloseHandle(info.hThread);
    run.process = UniqueHandle(info.hProcess);
    run.process_id = info.dwProcessId;
}

HWND find_process_window(DWORD process_id, const wchar_t* class_name, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (true) {
        const HWND found = find_top_window(process_id, class_name);
        // The search comes before the time check, so a timeout of 0 still looks once. Unsigned
        // subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (found || GetTickCount() - start > timeout_ms)
            return found;
        Sleep(20);
    }
}

bool tray_icon_present(HWND tray_window, UINT id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray_window;
    data.uID = id;
    data.uFlags = 0;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

DWORD run_tray_driver(const std::wstring& command, DWORD process_id, const std::wstring& extra,
                      std::string& output) {
    TempFolder scratch;
    const std::wstring out_file = scratch.path() + L"\\driver.txt";
    std::wstring line = quote_argument(test_paths::fixture_exe(L"tray_driver")) + L" " +
                        quote_argument(out_file) + L" " + command + L" " +
                        std::to_wstring(process_id) + (extra.empty() ? L"" : L" " + extra);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return 99;
    // A driver still running after 30 seconds yields STILL_ACTIVE (259), which callers expecting 0
    // see as a failure.
    WaitForSingleObject(info.hProcess, 30000);
    DWORD code = 99;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    output = read_file(out_file);
    return code;
}
