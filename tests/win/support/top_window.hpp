#pragma once

#include <windows.h>

// Header-only, for the fixture programs as well as the tests.

struct TopWindowSearch {
    DWORD process_id;
    const wchar_t* class_name;
    HWND found;
};

inline BOOL CALLBACK match_top_window(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<TopWindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    const bool process_matches = search->process_id == 0 || owner == search->process_id;
    if (process_matches && lstrcmpW(name, search->class_name) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The first top-level window of class `class_name` that the process `process_id` owns (any
// process's for 0), or null.
inline HWND find_top_window(DWORD process_id, const wchar_t* class_name) {
    TopWindowSearch search{process_id, class_name, nullptr};
    EnumWindows(match_top_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
