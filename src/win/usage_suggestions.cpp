/*
 * Proposes programs from the shell's UserAssist records in the registry. Values are read and
 * decoded, sorted, and their ROT13 names turned into paths, which are tested and appended until
 * the quota is full. Program keys tie this step to the earlier ones: the set starts with the keys
 * of proposals already in the list, so it must run after them.
 */
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "core/program_key_rules.hpp"
#include "core/rot13.hpp"
#include "core/suggestion_filters.hpp"
#include "core/unicode_lower.hpp"
#include "core/utf16.hpp"
#include "win/file_description.hpp"
#include "win/file_system.hpp"
#include "win/known_folder.hpp"
#include "win/program_keys.hpp"
#include "win/reg_key.hpp"
#include "win/suggestion_steps.hpp"

namespace {

constexpr const wchar_t* USAGE_RECORD_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist\\"
    L"{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count";
// Registry value names have at most 16,383 characters, which leaves one unit for the NUL.
constexpr DWORD NAME_BUFFER_UNITS = 16384;

std::vector<UsageEntry> read_usage_entries(const TimeWindow& window) {
    std::vector<UsageEntry> entries;
    RegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, USAGE_RECORD_KEY, 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS)
        return entries;
    std::vector<wchar_t> name(NAME_BUFFER_UNITS);
    std::uint8_t data[USAGE_DATA_SIZE];
    for (DWORD index = 0;; ++index) {
        // RegEnumValueW overwrites both sizes with what it read, so they are reset to the full
        // room on each turn.
        DWORD name_units = NAME_BUFFER_UNITS;
        DWORD data_size = USAGE_DATA_SIZE;
        DWORD type = 0;
        std::fill(std::begin(data), std::end(data), std::uint8_t{0});
        const LSTATUS status = RegEnumValueW(key.get(), index, name.data(), &name_units, nullptr,
                                             &type, data, &data_size);
        // A value too large for the buffers is skipped and the next index tried. Any other
        // failure, the normal end of the values included, ends the loop and keeps what was read.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        // Success means the data fitted the buffer, so `data_size` is at most 72.
        auto entry = decode_usage_value(type, std::span<const std::uint8_t>(data, data_size),
                                        window, std::string());
        if (!entry)
            continue;
        // The name is converted only for values that passed decoding, and is still in ROT13 here.
        entry->name = wide_to_string(std::wstring_view(name.data(), name_units));
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// The path that a decoded usage name stands for, or none.
std::optional<std::string> usage_path(const std::string& decoded) {
    auto name = parse_usage_name(decoded);
    if (!name)
        return std::nullopt;
    if (!name->known_folder)
        return std::move(name->path);
    const GuidFields& fields = *name->known_folder;
    GUID id{fields.data1, fields.data2, fields.data3, {}};
    std::copy(fields.data4.begin(), fields.data4.end(), std::begin(id.Data4));
    const auto folder = known_folder_path(id);
    if (!folder)
        return std::nullopt;
    // The stored path is relative to the known folder: "C:\Windows" and "notepad.exe" give
    // "C:\Windows\notepad.exe".
    return *folder + "\\" + name->path;
}

} // namespace

void append_usage_programs(std::vector<Suggestion>& list, const TimeWindow& window) {
    auto entries = read_usage_entries(window);
    sort_usage_entries(entries);

    std::set<std::string> keys;
    for (const Suggestion& proposal : list) {
        if (auto key = target_program_key(proposal.path))
            keys.insert(std::move(*key));
    }

    std::size_t appended = 0;
    for (const UsageEntry& entry : entries) {
        // Counts only what this step appended, so skipped entries do not use up the quota.
        if (appended == USAGE_PROPOSALS)
            break;
        // For example, "abgrcnq.rkr" decodes to "notepad.exe".
        const auto path = usage_path(rot13(entry.name));
        if (!path)
            continue;
        const std::string lower_path = unicode_lower(*path);
        if (last_component(*path).empty())
            continue;
        const std::string stem = file_stem(*path);
        if (!is_on_fixed_drive(*path) || usage_path_excluded(lower_path, stem) ||
            !is_existing_file(*path))
            continue;
        // A path that gets no key is matched by its lower-case text instead, so its repeats are
        // still caught.
        std::string key = target_program_key(*path).value_or(lower_path);
        if (!keys.insert(std::move(key)).second)
            continue;
        list.push_back({0, file_description(*path).value_or(stem), *path});
        ++appended;
    }
}
