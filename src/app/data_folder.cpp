/*
 * Finds the data folder and reads the command-line switches. The portable folder is looked up once
 * and shared through `PORTABLE_DATA_DIR`, which decides whether the roaming folder is needed at
 * all.
 */
#include "app/data_folder.hpp"

#include <windows.h>

#include <shlobj.h>

#include "core/command_line.hpp"
#include "core/data_folder_rules.hpp"
#include "win/executable_path.hpp"
#include "win/known_folder.hpp"

namespace {

std::optional<std::filesystem::path> roaming_app_data() {
    if (auto folder = known_folder(FOLDERID_RoamingAppData))
        return std::filesystem::path(*folder);
    return std::nullopt;
}

std::vector<std::u16string> process_arguments() {
    const wchar_t* line = GetCommandLineW();
    // A missing command line gives an empty argument list.
    if (line == nullptr) {
        return {};
    }
    const std::wstring_view view(line);
    // On Windows `wchar_t` and `char16_t` are both 16 bits wide, so the text is viewed in place
    // without conversion.
    return split_command_line(
        std::u16string_view(reinterpret_cast<const char16_t*>(view.data()), view.size()));
}

} // namespace

std::optional<std::filesystem::path> portable_data_dir() {
    const auto executable = executable_path();
    // When the executable's path cannot be found, the error is dropped and the program counts as
    // not portable.
    if (const auto* path = std::get_if<std::wstring>(&executable))
        return portable_data_dir_beside(std::filesystem::path(*path));
    return std::nullopt;
}

const std::optional<std::filesystem::path>& PortableDataDirCell::get() const {
    // The value lives in this function and not in the cell, which has no fields, so copies of the
    // cell would share it too.
    static const std::optional<std::filesystem::path> value = portable_data_dir();
    return value;
}

std::variant<std::filesystem::path, std::string> simulation_files_dir() {
    const auto& portable = PORTABLE_DATA_DIR.get();
    // The roaming folder is looked up just when there is no portable one, so a failing lookup
    // cannot disturb a portable run.
    auto folder = simulation_data_dir(portable, portable ? std::nullopt : roaming_app_data());
    if (!folder) {
        return std::string(UNKNOWN_PATH_ERROR);
    }
    return std::move(*folder);
}

bool simulate_first_run_requested() {
    return simulate_first_run_switch_given(process_arguments());
}

bool background_requested() {
    return background_switch_given(process_arguments());
}
