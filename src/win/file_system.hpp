#pragma once

#include <string>

// Existence tests that follow links; a path that cannot be read counts as absent. A path in
// UTF-8 or in UTF-16 units.
bool is_existing_folder(const std::string& path);
bool is_existing_file(const std::string& path);
bool is_existing_file(const std::wstring& path);

// Something exists at `path` (UTF-8), links followed: a file, a folder or a device, also one
// that another program holds open without sharing.
bool is_existing_path(const std::string& path);
