#pragma once

#include <windows.h>

// True in a process run by Wine, whose ntdll exports its version.
inline bool running_under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
