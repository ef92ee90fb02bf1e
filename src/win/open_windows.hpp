#pragma once

#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include <nlohmann/json.hpp>

// One top-level window of a program, or the background entry of a program that runs only with
// invisible windows.
struct OpenWindow {
    std::string id;      // window id "pid-hwnd", or "background"
    std::string title;   // empty for the background entry
    HWND hwnd = nullptr; // never sent to the page
    bool minimized = false;
    bool background = false;
};

// Requested target (exactly as sent) to its program's windows, most recently active first. Targets
// without windows have no member.
using OpenWindowMap = std::map<std::string, std::vector<OpenWindow>>;

// One scan of the desktop for all targets. Never fails.
OpenWindowMap windows_of_targets(std::vector<std::string> targets);

// {"background","id","minimized","title"}; the handle is never written.
nlohmann::json open_window_to_json(const OpenWindow& window);

// The `open_windows` answer: one member per target, each an array in list order.
nlohmann::json open_window_map_to_json(const OpenWindowMap& map);
