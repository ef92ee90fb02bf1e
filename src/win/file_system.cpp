#include "win/file_system.hpp"

#include <filesystem>
#include <system_error>

#include "core/utf16.hpp"

namespace {

std::filesystem::file_status status_of(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(utf8_to_wide(path)), error);
    return error ? std::filesystem::file_status(std::filesystem::file_type::not_found) : status;
}

} // namespace

bool is_existing_folder(const std::string& path) {
    return !path.empty() && std::filesystem::is_directory(status_of(path));
}

bool is_existing_file(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    const auto status = status_of(path);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}
