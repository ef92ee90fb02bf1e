#pragma once

#include <string>

// Existence tests that follow links; a path that cannot be read counts as absent.
bool is_existing_folder(const std::string& path);
bool is_existing_file(const std::string& path);
