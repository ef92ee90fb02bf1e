#pragma once

#include <string>

#include <windows.h>

#include "win/unique_handle.hpp"

// Tessarin.exe started by a test, with its standard error in a file and its page address in
// another (so that no browser starts). Ended when the object goes, unless it has ended already.
struct TessarinProcess {
    UniqueHandle process;
    DWORD process_id = 0;
    std::wstring folder;   // scratch folder of this run
    std::wstring url_file; // where the host writes its page address
    std::wstring stderr_file;

    TessarinProcess() = default;
    TessarinProcess(const TessarinProcess&) = delete;
    TessarinProcess& operator=(const TessarinProcess&) = delete;
    ~TessarinProcess();

    // Waits up to `timeout_ms` for the process to end; its exit code, or none.
    bool wait_exit(DWORD timeout_ms, DWORD& code) const;
    std::string standard_error() const;
};

// Starts `exe` (Tessarin.exe, or a copy of it) with a scratch folder of its own.
void start_tessarin(TessarinProcess& run, const std::wstring& exe);

// The process's top-level window of this class, waiting up to `timeout_ms`; null when none.
HWND find_process_window(DWORD process_id, const wchar_t* class_name, DWORD timeout_ms);

// True when the notification area holds the icon of this window and id: the shell accepts a
// change of nothing only for an icon it has.
bool tray_icon_present(HWND tray_window, UINT id);

// Runs the tray driver fixture (fixtures/tray_driver.cpp) against `process_id`; its exit code
// and, in `output`, what it wrote.
DWORD run_tray_driver(const std::wstring& command, DWORD process_id, const std::wstring& extra,
                      std::string& output);
