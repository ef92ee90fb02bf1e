#pragma once

#include <optional>
#include <string>

// What `switch_to_target` did: `switched` when a window came to the front; otherwise `error` holds
// "@closed" or "@switchError", or is empty when the target has no window to switch to (the caller
// then starts the target).
struct SwitchOutcome {
    bool switched = false;
    std::string error;
};

// Activates the picked window of the target's program (`selected`, a window id; "background" or
// none picks the most recently active one). Runs one window scan on the calling thread.
SwitchOutcome switch_to_target(const std::string& target,
                               const std::optional<std::string>& selected);

// Hands `path` to the shell as one file, with its parent folder as working folder, and
// "--new-window" for the two code editors when `new_window` is set. Answers none on success, else
// "@openError: " followed by the shell's result code.
std::optional<std::string> start_target(const std::string& path, bool new_window);
