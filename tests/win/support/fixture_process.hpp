#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "win/unique_handle.hpp"

// A running window fixture (fixtures/window_fixture.cpp), ended when the object goes.
struct FixtureProcess {
    UniqueHandle process;
    DWORD process_id = 0;
    std::vector<HWND> windows; // in the order the command line asked for them

    FixtureProcess() = default;
    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;
    ~FixtureProcess();
};

// Starts `exe` with `arguments` and waits until it has created its windows; a failure ends the
// test with a fatal assertion (the answer is then null).
std::unique_ptr<FixtureProcess> start_fixture(const std::wstring& exe,
                                              const std::vector<std::wstring>& arguments);

// One quoted argument as CommandLineToArgvW reads it back.
std::wstring quote_argument(const std::wstring& argument);

// A folder of its own under the temporary folder, removed with its content when the object goes.
class TempFolder {
  public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::wstring& path() const { return path_; }
    // A copy of a fixture program under `relative_name` (which may hold subfolders).
    std::wstring copy_fixture(const std::wstring& relative_name,
                              const std::wstring& fixture = L"window_fixture") const;

  private:
    std::wstring path_;
};

// Waits up to `timeout_ms` for `condition` to hold.
template <class Condition>
bool eventually(Condition condition, DWORD timeout_ms = 3000) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeout_ms) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

// Waits up to `timeout_ms` for `file` to exist; its lines in UTF-8, or none on timeout.
std::vector<std::string> wait_for_lines(const std::wstring& file, DWORD timeout_ms);

std::string narrow(const std::wstring& text);
