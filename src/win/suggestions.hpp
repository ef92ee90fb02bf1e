#pragma once

#include <string>
#include <vector>

#include "core/suggestion.hpp"

// The first-run proposals, in this order: the default web browser; Explorer, Notepad and
// Calculator of the Windows folder; up to eight programs that the shell's usage record counts as
// started at least twice within the last seven days, most used first; the folders that the
// recent-items shortcuts of the last seven days point to, newest first. Only what exists is
// proposed; whatever cannot be read is left out, so the call never fails. Blocks on the registry,
// the file system and shortcut files; enters a COM apartment of its own.
std::vector<Suggestion> collect_suggestions();

// TEMP, TMP, WINDIR, ProgramFiles, ProgramFiles(x86), ProgramData, LOCALAPPDATA and APPDATA,
// each lower-cased; unset variables and values that are not valid Unicode are left out.
std::vector<std::string> excluded_folder_roots();
