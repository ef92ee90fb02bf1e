#pragma once

#include <windows.h>

// WinEvent procedure for EVENT_SYSTEM_FOREGROUND: records the newly activated window at the front
// of RECENT_WINDOWS (core/recent_windows_list.hpp). Install it out of context, skipping this
// process:
//   SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
//                   on_foreground_window, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
void CALLBACK on_foreground_window(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object_id,
                                   LONG child_id, DWORD event_thread, DWORD event_time);
