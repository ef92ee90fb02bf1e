#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Where the program keeps its data, installed or portable.

inline constexpr std::string_view PORTABLE_MARKER_NAME = "Tessarin.portable";
inline constexpr std::string_view PORTABLE_DATA_FOLDER_NAME = "Data";
inline constexpr std::string_view APP_IDENTIFIER = "com.calvidore.tessarin";

// The error text of a data-folder lookup when the roaming application data folder is unknown.
inline constexpr std::string_view UNKNOWN_PATH_ERROR = "unknown path";

// "Data" beside the executable when a regular file "Tessarin.portable" (links followed) lies
// beside it; none when there is no such file, it is a folder, the executable has no parent
// folder, or asking fails.
std::optional<std::filesystem::path>
portable_data_dir_beside(const std::filesystem::path& executable);

// The folder of the first-run simulation files: the portable data folder when there is one, else
// the roaming application data folder joined with the application identifier; none when that is
// unknown too.
std::optional<std::filesystem::path>
simulation_data_dir(const std::optional<std::filesystem::path>& portable_data_dir,
                    const std::optional<std::filesystem::path>& roaming_app_data);
