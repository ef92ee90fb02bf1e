#pragma once

// The shell script that makes a Linux browser's windows follow its window's state under Wine,
// where the Win32 API cannot see X windows. Run as `/bin/sh -c SCRIPT PID_FILE STATE_FILE
// HIDDEN_FILE FULL_SCREEN BACKGROUND REQUEST MARK`: REQUEST is the state wanted ("shown" or
// "hidden") and a number, as also written to STATE_FILE; MARK is a file the caller made, which the
// helper removes when it ends, however it ends; the helper applies the state with xdotool
// to the windows of the process whose id PID_FILE holds. Windows it unmaps are listed in
// HIDDEN_FILE so that showing maps those again; FULL_SCREEN is 1 to give shown windows the whole
// screen; BACKGROUND is the colour (RRGGBB, hexadecimal) the windows show before the browser paints
// them. Runs one at a time by a lock on STATE_FILE, each waiting a bounded time for the browser's
// windows; a helper whose request is no longer the one in STATE_FILE does nothing, so that the last
// request written wins.
extern const wchar_t BROWSER_VIEW_SCRIPT[];
