#pragma once

#include <optional>
#include <string>

// What `switch_to_target` did.
enum class SwitchOutcome {
    switched,      // a window of the target came to the front (or was there already)
    no_window,     // the target has no window to switch to: the caller starts it
    closed,        // the picked window is gone: "@closed"
    switch_failed, // the system kept the window from the front: "@switchError"
};

// The error string of an outcome that failed; none for `switched` and `no_window`.
std::optional<std::string> switch_error(SwitchOutcome outcome);

// Activates the picked window of the target's program (`selected`, a window id; "background" or
// none picks the most recently active one). Runs one window scan on the calling thread.
SwitchOutcome switch_to_target(const std::string& target,
                               const std::optional<std::string>& selected);

// Hands `path` to the shell as one file, with its parent folder as working folder, and
// "--new-window" for the two code editors when `new_window` is set. Answers none on success, else
// "@openError: " followed by the shell's result code.
std::optional<std::string> start_target(const std::string& path, bool new_window);
