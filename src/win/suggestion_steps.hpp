#pragma once

#include <string_view>
#include <vector>

#include "core/suggestion.hpp"
#include "core/usage_record.hpp"

// The steps of `collect_suggestions`, each appending what it finds to the list.

// A drive-root path ("C:\" and more) on a drive that Windows reports as fixed.
bool is_on_fixed_drive(std::string_view path);

// The executable that opens "https", when it is an .exe on a fixed drive.
void append_default_browser(std::vector<Suggestion>& list);

// Explorer, Notepad and Calculator of the Windows folder, each when it exists.
void append_windows_tools(std::vector<Suggestion>& list);

// Programs of the shell's usage record, skipping programs already in the list.
void append_usage_programs(std::vector<Suggestion>& list, const TimeWindow& window);

// Folders that the recent-items shortcuts of the window point to.
void append_recent_folders(std::vector<Suggestion>& list, const TimeWindow& window);
