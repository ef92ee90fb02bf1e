/*
 * Locates the recent-items folder and empties the registry key and folders that suggestions are
 * read from.
 */
#include "support/suggestion_sources.hpp"

#include <windows.h>

#include <knownfolders.h>

#include <gtest/gtest.h>

#include "core/utf16.hpp"
#include "support/usage_records.hpp"
#include "win/known_folder.hpp"

std::filesystem::path recent_items_folder() {
    const auto recent = known_folder_path(FOLDERID_Recent);
    if (!recent) {
        ADD_FAILURE() << "no recent-items folder";
        return {};
    }
    const std::filesystem::path folder = utf8_to_wide(*recent);
    std::filesystem::create_directories(folder);
    return folder;
}

void clear_suggestion_sources(const std::filesystem::path& recent,
                              const std::filesystem::path& base) {
    // The result is ignored, so a key that does not exist is no failure.
    RegDeleteTreeW(HKEY_CURRENT_USER, USAGE_KEY);
    // Only the entries go and the folder stays; a missing folder makes the iterator throw.
    for (const auto& entry : std::filesystem::directory_iterator(recent))
        std::filesystem::remove_all(entry.path());
    std::filesystem::remove_all(base);
}
