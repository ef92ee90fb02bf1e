#include "app/data_folder.hpp"

#include <windows.h>

#include <shlobj.h>

#include "core/command_line.hpp"
#include "core/data_folder_rules.hpp"

namespace {

// The full path of the running executable, or none.
std::optional<std::filesystem::path> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A string that the shell allocated, freed on every path.
struct CoTaskString {
    PWSTR text = nullptr;
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { CoTaskMemFree(text); }
};

std::optional<std::filesystem::path> roaming_app_data() {
    CoTaskString folder;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder.text)) ||
        folder.text == nullptr) {
        return std::nullopt;
    }
    return std::filesystem::path(folder.text);
}

std::vector<std::u16string> process_arguments() {
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr) {
        return {};
    }
    const std::wstring_view view(line);
    return split_command_line(
        std::u16string_view(reinterpret_cast<const char16_t*>(view.data()), view.size()));
}

} // namespace

std::optional<std::filesystem::path> portable_data_dir() {
    const auto executable = executable_path();
    if (!executable) {
        return std::nullopt;
    }
    return portable_data_dir_beside(*executable);
}

const std::optional<std::filesystem::path>& PortableDataDirCell::get() const {
    static const std::optional<std::filesystem::path> value = portable_data_dir();
    return value;
}

std::variant<std::filesystem::path, std::string> simulation_files_dir() {
    const auto& portable = PORTABLE_DATA_DIR.get();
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
