// Arbitrary path texts (any bytes, not only valid UTF-8) through the program-key rules.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/program_key_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\n');
    // Without a newline `split` is npos, so the whole input becomes the path and `windir` stays
    // unset.
    const std::string_view path = text.substr(0, split);
    std::optional<std::string> windir;
    if (split != std::string_view::npos) {
        // A newline as the last byte gives a `windir` that is set but empty, a different case from
        // the nullopt passed below.
        windir = std::string(text.substr(split + 1));
    }
    program_key_for(path, windir);
    program_key_for(path, std::nullopt);
    is_absolute_windows_path(path);
    has_exe_extension(path);
    is_shortcut_path(path);
    parent_folder(path);
    file_stem(path);
    return 0;
}
