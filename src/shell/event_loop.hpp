#pragma once

#include <windows.h>

#include "shell/native_window.hpp"
#include "shell/result.hpp"

// The message-only window of the calling thread that runs closures posted by `post_to_loop`.
Result<UniqueWindow> create_loop_window();

// Dispatches the calling thread's messages until WM_QUIT; answers its exit code.
int run_message_loop();

// Drops closures still queued for the loop window after the loop has ended.
void drain_posted_work(HWND loop_window);
