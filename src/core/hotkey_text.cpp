#include "core/hotkey_text.hpp"

namespace {

// "F" followed by a decimal number: among the keys an accelerator can name, F1 to F24.
bool is_function_key(KeyCode key) {
    const std::string_view name = key_code_name(key);
    if (name.size() < 2 || name.front() != 'F')
        return false;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

std::optional<HotKeySpec> parse_hotkey_spec(std::string_view text) {
    if (text.starts_with("tap:")) {
        if (auto tap = parse_tap_hotkey(text))
            return *tap;
        return std::nullopt;
    }
    const auto accelerator = parse_accelerator(text);
    if (!accelerator || (accelerator->modifiers.empty() && !is_function_key(accelerator->key_code)))
        return std::nullopt;
    return *accelerator;
}
