/*
 * Creates folders and writes small files through Win32 calls. Both writers run create_folder_tree
 * first, then open a file and hand it to write_all. The result writer drops errors, while the
 * backup writer stops at the first one and reports it.
 */
#include "app/first_run_files.hpp"

#include <vector>

#include "core/json_writer.hpp"
#include "core/utf16.hpp"
#include "win/unique_handle.hpp"

namespace {

// Writes every byte, going on after partial writes; the error's description, or none.
std::optional<std::string> write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so large input goes out in pieces of at most 1 GiB: 2.5
        // GiB takes 1, 1 and 0.5 GiB when each piece is written whole.
        const DWORD chunk =
            bytes.size() > 0x4000'0000u ? 0x4000'0000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return os_error_description(GetLastError());
        // Success with no bytes written would leave `bytes` unchanged and the loop endless.
        if (written == 0)
            return std::string("failed to write whole buffer");
        bytes.remove_prefix(written);
    }
    return std::nullopt;
}

} // namespace

DWORD create_folder_tree(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    // Climbs to the nearest existing ancestor. With only C:\a present, C:\a\b\c collects c, then
    // b.
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        const DWORD attributes = GetFileAttributesW(at.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return ERROR_ALREADY_EXISTS;
            break;
        }
        missing.push_back(at);
        // A root is its own parent path, so the climb would never end on a missing drive.
        if (!at.has_relative_path())
            break;
    }
    // The reverse order creates each parent before its child; a folder made by someone else
    // meanwhile counts as done.
    for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
        if (!CreateDirectoryW(step->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return GetLastError();
    }
    return 0;
}

std::string first_run_result_text(bool hotkey_applied, const std::optional<CountsPair>& imported) {
    return write_json({{"hotkey", hotkey_applied}, {"imported", imported_counts_json(imported)}});
}

void write_first_run_result(const std::filesystem::path& folder, bool hotkey_applied,
                            const std::optional<CountsPair>& imported) {
    create_folder_tree(folder);
    const std::filesystem::path path = folder / L"first-run-result.json";
    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file)
        write_all(file.get(), first_run_result_text(hotkey_applied, imported));
}

std::optional<std::string> write_layout_backup(const std::filesystem::path& folder,
                                               std::string_view saved) {
    if (const DWORD error = create_folder_tree(folder))
        return os_error_description(error);
    const std::filesystem::path path =
        folder / (L"layout-backup-" + std::to_wstring(GetCurrentProcessId()) + L".json");
    // CREATE_NEW fails when the name exists, so a backup left by an earlier process with the same
    // id is kept.
    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return os_error_description(GetLastError());
    if (auto error = write_all(file.get(), saved))
        return error;
    // WriteFile may leave the data in the system's cache, so success waits for the flush.
    if (!FlushFileBuffers(file.get()))
        return os_error_description(GetLastError());
    return std::nullopt;
}
