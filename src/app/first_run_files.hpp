#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

#include "core/imported_counts.hpp"
#include "win/error_text.hpp"

// The two files of a simulated first run.

// Creates `folder` with every missing parent; the system's error code, or 0.
DWORD create_folder_tree(const std::filesystem::path& folder);

// The text of "first-run-result.json": {"hotkey":B,"imported":[P,F]} or with imported null.
std::string first_run_result_text(bool hotkey_applied, const std::optional<CountsPair>& imported);

// Writes the result file into `folder`, creating the folder first; failures are dropped.
void write_first_run_result(const std::filesystem::path& folder, bool hotkey_applied,
                            const std::optional<CountsPair>& imported);

// Saves `saved` byte for byte to "layout-backup-PID.json" in `folder`, always as a new file, and
// flushes it to the disk. None on success, else the I/O error's description.
std::optional<std::string> write_layout_backup(const std::filesystem::path& folder,
                                               std::string_view saved);
