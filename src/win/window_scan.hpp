#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "win/environment.hpp"
#include "win/open_windows.hpp"

// Program key to the path under which the program is listed.
using ProgramPaths = std::map<std::string, std::string>;

// What a pass knows of one process: its executable path and that path's program key.
struct ScanProcess {
    std::string path;
    std::string key;
};

// The state of one pass of EnumWindows over the desktop's top-level windows.
struct WindowScan {
    // Programs seen with a qualifying invisible window; the first display path stays.
    ProgramPaths background_programs;
    // The wanted program keys, inserted by the caller with empty lists; the scan only appends.
    std::map<std::string, std::vector<OpenWindow>> windows_by_key;
    // Executable path and program key of each process asked in this pass, a failed lookup
    // included, so that no process is asked twice and no key is computed twice.
    std::unordered_map<DWORD, std::optional<ScanProcess>> process_paths;
    // Present only in the running mode, which lists programs instead of windows.
    std::optional<ProgramPaths> visible_programs;
    // An exception raised inside the enumeration, passed on by `scan_top_level_windows`.
    std::exception_ptr failure;
    // Read once for the whole pass instead of once per window.
    DWORD own_process_id = GetCurrentProcessId();
    std::optional<std::string> windir = environment_variable(L"WINDIR");
};

// Runs EnumWindows with `collect_window` over `scan`; rethrows what the enumeration caught.
void scan_top_level_windows(WindowScan& scan);

// The EnumWindows procedure; `scan` is the WindowScan.
BOOL CALLBACK collect_window(HWND hwnd, LPARAM scan);

// The EnumChildWindows procedure of the frame-host rule; `out` is a DWORD process id.
BOOL CALLBACK find_core_window_process(HWND child, LPARAM out);

std::optional<std::string> cached_process_path(WindowScan& scan, DWORD process_id);

// The cached path and key of a process, asked at the first request of the pass; null when the
// process gives no path.
const ScanProcess* cached_process(WindowScan& scan, DWORD process_id);

void record_program_path(ProgramPaths& programs, const std::string& key, const std::string& path);

OpenWindow clone_open_window(const OpenWindow& window);

// The Win32 path of a process's executable; none when it cannot be opened or queried.
std::optional<std::string> process_image_path(DWORD process_id);

// The path under which a program is listed: the reported path when it is the key in its own
// letter case, else the key when it is an alias naming an existing file, else the path.
std::string program_display_path(const std::string& key, const std::string& path);

// The shell that a console window's title names, under the Windows folder.
std::optional<std::string> shell_exe_from_title(const std::string& title);

std::string window_class_name(HWND hwnd);
