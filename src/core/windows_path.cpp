/*
 * Splits and classifies Windows paths purely as text, without asking the file system. Most of the
 * work rests on one split: the prefix with its root separators is measured first, and only the
 * rest is searched for components, so a drive or share is not mistaken for a file name. The
 * extension and stem functions build on the last component found that way. Returned views point
 * into the caller's path and are valid only as long as its characters are.
 */
#include "core/windows_path.hpp"

namespace {

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes outside A to Z pass unchanged, so multi-byte characters survive and the length stays the
// same.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Length of the prefix (drive, UNC share, device or verbatim) and the root separator after it.
std::size_t prefix_and_root_length(std::string_view path) {
    std::size_t length = 0;
    // "C:\a" gives 3 with its root separator, the drive-relative "C:a" gives 2.
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
        length = 2;
    } else if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) &&
               (path[2] == '.' || path[2] == '?') && is_separator(path[3])) {
        // The name after the device or verbatim marker belongs to the prefix: for "\\?\C:\x" the
        // length goes from 4 to 6 past "C:", then to 7 with the separator. This case must be
        // tested before the UNC one, which would match the same two leading separators.
        length = 4;
        while (length < path.size() && !is_separator(path[length])) {
            ++length;
        }
    } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        // Two rounds take the server and the share, the second first stepping over the separator
        // between them: "\\srv\share\x" stops at 5, then 11, and the root makes it 12. "\\srv"
        // alone ends at 5.
        length = 2;
        for (int component = 0; component < 2; ++component) {
            if (component == 1 && length < path.size()) {
                ++length;
            }
            while (length < path.size() && !is_separator(path[length])) {
                ++length;
            }
        }
    }
    // A whole run of separators counts as the root. A path without a prefix gets here with 0, so
    // "\x" gives 1 and "x" gives 0.
    while (length < path.size() && is_separator(path[length])) {
        ++length;
    }
    return length;
}

std::string_view strip_trailing_separators(std::string_view text) {
    while (!text.empty() && is_separator(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

std::vector<std::string_view> path_components(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    // The index runs one past the end so that the final component is closed without a trailing
    // separator; the size test comes first to keep `path[i]` in range.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            if (i > start)
                components.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return components;
}

bool is_absolute_windows_path(std::string_view path) {
    if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2])) {
        return true;
    }
    if (path.size() < 4 || !is_separator(path[0]) || !is_separator(path[1])) {
        return false;
    }
    if ((path[2] == '.' || path[2] == '?') && is_separator(path[3])) {
        return true;
    }
    const std::string_view after = path.substr(2);
    std::size_t server_end = 0;
    while (server_end < after.size() && !is_separator(after[server_end])) {
        ++server_end;
    }
    // Both names need at least one character: "\\a\b" passes, while "\\a\" has no share and "\\\b"
    // no server.
    return server_end > 0 && server_end + 1 < after.size() && !is_separator(after[server_end + 1]);
}

std::string_view last_component(std::string_view path) {
    const std::size_t root = prefix_and_root_length(path);
    // Trailing separators are stripped only after the root is cut off, so "C:\" leaves an empty
    // rest and "C:\a\" leaves "a".
    const std::string_view rest = strip_trailing_separators(path.substr(root));
    std::size_t start = rest.size();
    while (start > 0 && !is_separator(rest[start - 1])) {
        --start;
    }
    const std::string_view last = rest.substr(start);
    // "." and ".." name a folder by reference, not an entry of their own.
    return last == "." || last == ".." ? std::string_view() : last;
}

bool has_exe_extension(std::string_view path) {
    const std::string_view name = last_component(path);
    const auto dot = name.rfind('.');
    // A leading dot starts a name, not an extension: a file called ".exe" has none.
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    return ascii_lower(name.substr(dot + 1)) == "exe";
}

bool is_shortcut_path(std::string_view path) {
    return path.size() > 3 && ascii_lower(path).ends_with(".lnk");
}

std::optional<std::string> parent_folder(std::string_view path) {
    const std::size_t root = prefix_and_root_length(path);
    const std::string_view rest = strip_trailing_separators(path.substr(root));
    if (rest.empty()) {
        return std::nullopt;
    }
    auto last_separator = rest.size();
    while (last_separator > 0 && !is_separator(rest[last_separator - 1])) {
        --last_separator;
    }
    // The rest is a single component, so its parent is the prefix and root: "C:\a" gives "C:\",
    // and a bare "a" has no parent.
    if (last_separator == 0) {
        if (root == 0) {
            return std::nullopt;
        }
        return std::string(path.substr(0, root));
    }
    // For "C:\a\b\" the rest is "a\b" and the cut falls after "a\"; stripping again gives "C:\a",
    // also when the separators before "b" are doubled.
    return std::string(path.substr(0, root)) +
           std::string(strip_trailing_separators(rest.substr(0, last_separator)));
}

std::string file_stem(std::string_view path) {
    const std::string_view name = last_component(path);
    const auto dot = name.rfind('.');
    // ".profile" is returned whole, while "a.tar.gz" loses only its last part and gives "a.tar".
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(name);
    }
    return std::string(name.substr(0, dot));
}
