/*
 * Puts the window that just came to the foreground into the shared recent list, under an id made
 * from its process and handle.
 */
#include "win/recent_windows.hpp"

#include <cstdint>

#include "core/broken_invariant.hpp"
#include "core/recent_windows_list.hpp"

void CALLBACK on_foreground_window(HWINEVENTHOOK, DWORD, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    DWORD process_id = 0;
    GetWindowThreadProcessId(hwnd, &process_id);
    if (process_id == 0 || process_id == GetCurrentProcessId()) {
        return;
    }
    // An exception must not unwind into Windows, which makes this call.
    try {
        const std::string id = window_id(process_id, reinterpret_cast<std::uintptr_t>(hwnd));
        const auto recent = RECENT_WINDOWS.lock();
        if (recent.usable()) {
            record_recent_window(*recent, id);
        }
    } catch (...) {
        broken_invariant("foreground hook: " + current_exception_text());
    }
}
