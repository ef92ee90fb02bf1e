/*
 * Picks the data folder from a marker file beside the executable, with roaming application data as
 * the fallback for simulation files.
 */
#include "core/data_folder_rules.hpp"

#include <system_error>

std::optional<std::filesystem::path>
portable_data_dir_beside(const std::filesystem::path& executable) {
    const std::filesystem::path folder = executable.parent_path();
    // A root path is its own parent, so equality means there is no folder to look in.
    if (folder.empty() || folder == executable) {
        return std::nullopt;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(folder / PORTABLE_MARKER_NAME, error) || error) {
        return std::nullopt;
    }
    return folder / PORTABLE_DATA_FOLDER_NAME;
}

std::optional<std::filesystem::path>
simulation_data_dir(const std::optional<std::filesystem::path>& portable_data_dir,
                    const std::optional<std::filesystem::path>& roaming_app_data) {
    if (portable_data_dir) {
        return portable_data_dir;
    }
    // Joining to an empty path would give a relative folder.
    if (roaming_app_data && !roaming_app_data->empty()) {
        return *roaming_app_data / APP_IDENTIFIER;
    }
    return std::nullopt;
}
