/*
 * Reduces the different paths of one program to a single text key, so that equal keys mean the
 * same program. The path is first normalised in its slashes and case, and all later comparisons
 * rely on that. The folding rules then run from the Windows folder through the 32-bit system
 * folder to Store packages, and the first that applies gives the key; otherwise the normalised
 * path is the key.
 */
#include "core/program_key_rules.hpp"

#include <array>
#include <vector>

#include "core/unicode_lower.hpp"

namespace {

// Empty fields are kept, so "a__b" gives "a", "" and "b", and an empty text gives one empty field.
// The fields are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// An optional single "+", then one or more ASCII digits, at most 65535.
bool is_version_field(std::string_view field) {
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
    }
    if (field.empty()) {
        return false;
    }
    unsigned long value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Testing after every digit keeps the value from overflowing however long the field is;
        // leading zeros are accepted.
        if (value > 65535) {
            return false;
        }
    }
    return true;
}

struct BuiltInStoreApp {
    std::string_view package_name;
    std::string_view tail;
    std::string_view system_exe;
};

constexpr std::string_view built_in_publisher = "8wekyb3d8bbwe";

constexpr std::array<BuiltInStoreApp, 5> built_in_store_apps{{
    {"microsoft.paint", "paintapp\\mspaint.exe", "mspaint.exe"},
    {"microsoft.screensketch", "snippingtool\\snippingtool.exe", "snippingtool.exe"},
    {"microsoft.windowsnotepad", "notepad\\notepad.exe", "notepad.exe"},
    {"microsoft.windowscalculator", "calculator.exe", "calc.exe"},
    {"microsoft.windowscalculator", "calculatorapp.exe", "calc.exe"},
}};

constexpr std::array<std::string_view, 4> syswow64_tools{"calc.exe", "notepad.exe", "mspaint.exe",
                                                         "snippingtool.exe"};

// The key of a Store package path without its version field; none when the package folder is not
// well formed. Built-in apps fold onto their system-folder tool.
std::optional<std::string> package_key(const std::string& lowered, const std::string& windows) {
    constexpr std::string_view marker = "\\windowsapps\\";
    // The last occurrence counts, so an earlier folder of the same name stays in the prefix.
    const auto at = lowered.rfind(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::string_view prefix = std::string_view(lowered).substr(0, at);
    const std::string_view rest = std::string_view(lowered).substr(at + marker.size());
    const auto slash = rest.find('\\');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view tail = rest.substr(slash + 1);
    const auto fields = split(rest.substr(0, slash), '_');
    if (fields.size() != 5) {
        return std::nullopt;
    }
    const auto version = split(fields[1], '.');
    if (version.size() != 4) {
        return std::nullopt;
    }
    for (const auto field : version) {
        if (!is_version_field(field)) {
            return std::nullopt;
        }
    }
    const std::string_view name = fields[0];
    const std::string_view publisher = fields[4];
    if (publisher == built_in_publisher) {
        for (const auto& app : built_in_store_apps) {
            // The whole remaining path must match, so another executable inside the same package
            // keeps its package key.
            if (app.package_name == name && app.tail == tail) {
                return windows + "\\system32\\" + std::string(app.system_exe);
            }
        }
    }
    std::string key(prefix);
    key.append(marker).append(name).append("_").append(fields[2]).append("_").append(fields[3]);
    key.append("_").append(publisher).append("\\").append(tail);
    return key;
}

} // namespace

std::string program_key_for(std::string_view path, const std::optional<std::string>& windir) {
    std::string copy(path);
    for (char& c : copy) {
        if (c == '/') {
            c = '\\';
        }
    }
    std::string lowered = unicode_lower(copy);
    // Without the Windows folder no folding takes place, not even for Store packages.
    if (!windir) {
        return lowered;
    }
    const std::string windows = unicode_lower(*windir);
    if (lowered == windows + "\\notepad.exe") {
        return windows + "\\system32\\notepad.exe";
    }
    const std::string syswow64 = windows + "\\syswow64\\";
    if (lowered.starts_with(syswow64)) {
        const std::string_view rest = std::string_view(lowered).substr(syswow64.size());
        for (const auto tool : syswow64_tools) {
            // Only a tool directly in the folder matches; the same file name in a subfolder keeps
            // its own path.
            if (rest == tool) {
                return windows + "\\system32\\" + std::string(tool);
            }
        }
    }
    if (auto key = package_key(lowered, windows)) {
        return *std::move(key);
    }
    return lowered;
}
