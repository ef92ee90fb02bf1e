#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

// The data folder (installed or portable) and the two command-line switches.

// "Data" beside the running executable when the portable marker file lies beside it, else none.
// The initialiser of PORTABLE_DATA_DIR; read the cell instead.
std::optional<std::filesystem::path> portable_data_dir();

// The portable data folder or none, computed once on first use (later readers wait for the first
// and all see the same value), never changed afterwards.
struct PortableDataDirCell {
    const std::optional<std::filesystem::path>& get() const;
};
inline constexpr PortableDataDirCell PORTABLE_DATA_DIR{};

// The folder of the first-run simulation files, or the error text "unknown path" when the
// program is installed and the roaming application data folder cannot be determined.
std::variant<std::filesystem::path, std::string> simulation_files_dir();

// True when "--simulate-first-run" follows the program path on the process command line. The
// command line is read again on each call.
bool simulate_first_run_requested();

// True when any argument of the process command line is "--background".
bool background_requested();
