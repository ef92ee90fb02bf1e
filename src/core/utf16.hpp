#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>

// Conversions between UTF-16 (what Windows speaks) and UTF-8 (every text in memory).

// The units before the first NUL (all of them when there is none), every unpaired surrogate
// replaced by U+FFFD. Never fails.
std::string wide_to_string(std::u16string_view units);

// Like `wide_to_string`, but an unpaired surrogate makes the conversion fail.
std::optional<std::string> wide_to_string_strict(std::u16string_view units);

// UTF-8 to UTF-16 for calling Windows; an ill-formed byte sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

#if WCHAR_MAX == 0xFFFF
// The same over wchar_t, which is a UTF-16 unit on Windows.
std::string wide_to_string(std::wstring_view units);
std::optional<std::string> wide_to_string_strict(std::wstring_view units);
std::wstring utf8_to_wide(std::string_view text);
#endif
