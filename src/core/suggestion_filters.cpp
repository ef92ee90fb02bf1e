/*
 * Decides which paths and shortcuts may become suggestions, working on text alone, and orders the
 * shortcuts. Case folding here covers ASCII letters only, so other characters must match byte for
 * byte.
 */
#include "core/suggestion_filters.hpp"

#include <algorithm>
#include <array>

#include "core/windows_path.hpp"

namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only `text` is lowered, so `prefix` must already be in lower case.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return p == ascii_lower(t); });
}

constexpr std::array<std::string_view, 6> SKIP_WORDS = {"tessarin",  "unins",      "setup",
                                                        "installer", "update.exe", "updater.exe"};

} // namespace

bool ends_with_ascii_ci(std::string_view text, std::string_view suffix) {
    // The size test comes first because the iterator arithmetic below would otherwise step before
    // the start of `text`.
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                      [](char s, char t) { return ascii_lower(s) == ascii_lower(t); });
}

bool has_drive_root_form(std::string_view path) {
    return path.size() >= 4 && is_ascii_letter(path[0]) && path[1] == ':' && path[2] == '\\';
}

bool usage_path_excluded(std::string_view lower_path, std::string_view stem) {
    if (lower_path.find("\\temp\\") != std::string_view::npos ||
        lower_path.find("\\$recycle.bin\\") != std::string_view::npos)
        return true;
    // Each word is tried at the start of the stem and at the end of the path. "setup-x64" is
    // caught by its stem, whereas "update.exe" needs the path, since a stem has lost its
    // extension; "myupdate.exe" is excluded that way too.
    return std::any_of(SKIP_WORDS.begin(), SKIP_WORDS.end(), [&](std::string_view word) {
        return starts_with_ascii_ci(stem, word) || lower_path.ends_with(word);
    });
}

bool lies_under_root(std::string_view path, std::string_view root) {
    const auto root_parts = path_components(root);
    const auto path_parts = path_components(path);
    // Comparing whole components keeps "c:\app" from holding "c:\apple\x.exe", which a plain text
    // prefix would accept.
    return root_parts.size() <= path_parts.size() &&
           std::equal(root_parts.begin(), root_parts.end(), path_parts.begin());
}

bool is_shortcut_file_name(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view extension = file_name.substr(dot + 1);
    // The length test makes this an exact match; the suffix test alone would also take "xlnk".
    return extension.size() == 3 && ends_with_ascii_ci(extension, "lnk");
}

void sort_recent_shortcuts(std::vector<RecentShortcut>& shortcuts) {
    std::sort(shortcuts.begin(), shortcuts.end(),
              [](const RecentShortcut& a, const RecentShortcut& b) {
                  if (a.modified != b.modified)
                      return a.modified > b.modified;
                  // The swapped operands give the descending order.
                  return path_components(b.path) < path_components(a.path);
              });
}
