/*
 * Turns the user's display language id into a locale name and wraps that for the page.
 */
#include "app/windows_language.hpp"

#include <windows.h>

#include <array>

#include "core/utf16.hpp"

std::optional<std::string> windows_language_name() {
    const LANGID language = GetUserDefaultUILanguage();
    std::array<wchar_t, LOCALE_NAME_MAX_LENGTH> buffer{};
    const int written = LCIDToLocaleName(language, buffer.data(), LOCALE_NAME_MAX_LENGTH, 0);
    // The count includes the terminating null: 0 is failure, 1 an empty name, and "de-DE" gives 6.
    if (written < 2) {
        return std::nullopt;
    }
    return wide_to_string_strict(
        std::wstring_view(buffer.data(), static_cast<std::size_t>(written - 1)));
}

Answer windows_language() {
    const auto name = windows_language_name();
    return name ? answer_value(*name) : answer_null();
}
