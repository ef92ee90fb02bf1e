/*
 * Starts fixture programs and learns through a file when they are ready. start_fixture picks a
 * fresh file name and passes it as --ready; start_once then polls until that file exists or the
 * process has ended, and reads the window handles from its lines. The returned FixtureProcess ends
 * the program on destruction, and TempFolder gives a test a private place for copies of fixture
 * programs.
 */
#include "support/fixture_process.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/utf16.hpp"
#include "support/paths.hpp"

namespace {

std::wstring temp_root() {
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    return buffer;
}

std::wstring unique_name(const wchar_t* stem) {
    static std::atomic<unsigned> counter{0};
    return std::wstring(stem) + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++);
}

} // namespace

FixtureProcess::~FixtureProcess() {
    // Waits after the kill because TerminateProcess returns before the process is gone, and a
    // TempFolder that holds its executable cannot be fully removed until then.
    if (process) {
        TerminateProcess(process.get(), 0);
        WaitForSingleObject(process.get(), 5000);
    }
}

std::wstring quote_argument(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Two for each held backslash and one to escape the quote itself: a single backslash
            // before a quote becomes three.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::vector<std::string> wait_for_lines(const std::wstring& file, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    // The file is looked for before the clock, so a timeout of 0 still reads a file that is
    // already there; start_once relies on this.
    while (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > timeout_ms) {
            return {};
        }
        Sleep(20);
    }
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string narrow(const std::wstring& text) {
    return wide_to_string(text);
}

namespace {

// One start of the fixture; none when it could not start or ended before reporting its windows.
std::unique_ptr<FixtureProcess> start_once(const std::wstring& exe, std::wstring command_line,
                                           const std::wstring& ready, std::string& failure) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info)) {
        failure = "cannot start: error " + std::to_string(GetLastError());
        return nullptr;
    }
    CloseHandle(info.hThread);
    auto fixture = std::make_unique<FixtureProcess>();
    fixture->process = UniqueHandle(info.hProcess);
    fixture->process_id = info.dwProcessId;
    // Either event ends the wait, so a program that dies early does not cost the full 15 seconds.
    // In that case there is usually no file, and the empty list of lines below marks the failure.
    const bool reported = eventually(
        [&] {
            return GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES ||
                   WaitForSingleObject(fixture->process.get(), 0) == WAIT_OBJECT_0;
        },
        15000);
    const auto lines = reported ? wait_for_lines(ready, 0) : std::vector<std::string>{};
    // Every attempt uses the same path, so a file left behind would make the next one look ready
    // at once.
    DeleteFileW(ready.c_str());
    if (lines.empty()) {
        failure = "reported no windows";
        // Returning destroys fixture, which also ends a program that is still running.
        return nullptr;
    }
    for (const auto& line : lines) {
        // The handle is read as a decimal number. stoull stops at the first other character, so a
        // carriage return kept by the binary read does no harm, but a line that starts with no
        // number throws.
        fixture->windows.push_back(reinterpret_cast<HWND>(std::stoull(line)));
    }
    return fixture;
}

} // namespace

std::unique_ptr<FixtureProcess> start_fixture(const std::wstring& exe,
                                              const std::vector<std::wstring>& arguments) {
    const std::wstring ready = temp_root() + unique_name(L"fixture-ready-") + L".txt";
    std::wstring command_line = quote_argument(exe);
    for (const auto& argument : arguments) {
        command_line += L" " + quote_argument(argument);
    }
    command_line += L" " + quote_argument(L"--ready=" + ready);
    // Wine now and then fails a start of a freshly copied executable; a second start works.
    std::string failure;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto fixture = start_once(exe, command_line, ready, failure)) {
            return fixture;
        }
        Sleep(200);
    }
    // Reports the reason of the last attempt. ADD_FAILURE lets the test go on, so callers have to
    // check for null.
    ADD_FAILURE() << "fixture " << narrow(exe) << ": " << failure;
    return nullptr;
}

TempFolder::TempFolder() : path_(temp_root() + unique_name(L"tessarin-test-")) {
    std::filesystem::create_directories(std::filesystem::path(path_));
}

TempFolder::~TempFolder() {
    // With an error code remove_all does not throw on a file that is still in use, which in a
    // destructor would end the test program.
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(path_), error);
}

std::wstring TempFolder::copy_fixture(const std::wstring& relative_name,
                                      const std::wstring& fixture) const {
    const std::filesystem::path target = std::filesystem::path(path_) / relative_name;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::filesystem::path(test_paths::fixture_exe(fixture)), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target.wstring();
}
