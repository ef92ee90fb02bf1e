#pragma once

#include <filesystem>

// The places first-run suggestions come from in the test prefix.

// The recent-items folder, made when missing; empty (with a failure) when the system names none.
std::filesystem::path recent_items_folder();

// Empties them: the usage key, the folder `recent` and the test's own folder `base`.
void clear_suggestion_sources(const std::filesystem::path& recent,
                              const std::filesystem::path& base);
