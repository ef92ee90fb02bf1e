/*
 * Converts between UTF-16 and UTF-8 through two templates, so that char16_t and, where it is 16
 * bits wide, wchar_t share one implementation. Decoding pairs surrogates and stops at a NUL;
 * encoding splits code points above 0xFFFF and carries on through a NUL. The strict and lenient
 * functions differ only in the flag they pass to decode.
 */
#include "core/utf16.hpp"

#include <cstdint>

#include "core/utf8.hpp"

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes the units before the first NUL; an unpaired surrogate becomes U+FFFD, or fails the
// conversion when `strict`.
template <class Unit>
std::optional<std::string> decode(std::basic_string_view<Unit> units, bool strict) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Going through 16 bits keeps the value within 0 to 0xFFFF before it is widened, whatever
        // the signedness of Unit.
        const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(units[i]));
        if (unit == 0) {
            break;
        }
        if (is_high_surrogate(unit) && i + 1 < units.size()) {
            const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(units[i + 1]));
            if (is_low_surrogate(next)) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                // Skips the low half, which would otherwise be met again as unpaired.
                ++i;
                continue;
            }
        }
        // Only this one unit is replaced; whatever follows a lone high surrogate is decoded in its
        // own right.
        if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            if (strict) {
                return std::nullopt;
            }
            append_utf8(out, replacement_character);
            continue;
        }
        append_utf8(out, unit);
    }
    return out;
}

template <class Unit>
std::basic_string<Unit> encode(std::string_view text) {
    std::basic_string<Unit> out;
    // UTF-8 never has fewer bytes than the UTF-16 form has units, so this reservation is enough.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Character character = decode_utf8(text, pos);
        pos += character.length;
        const char32_t c = character.code.value_or(replacement_character);
        if (c < 0x10000) {
            out.push_back(static_cast<Unit>(c));
        } else {
            // The reverse split: 0x1F600 less 0x10000 is 0xF600, giving 0x3D for the high half and
            // 0x200 for the low.
            out.push_back(static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

} // namespace

std::string wide_to_string(std::u16string_view units) {
    // Without strict, decode has no failing path, so the optional always holds a value.
    return *decode(units, false);
}

std::optional<std::string> wide_to_string_strict(std::u16string_view units) {
    return decode(units, true);
}

std::u16string utf8_to_utf16(std::string_view text) {
    return encode<char16_t>(text);
}

#if WCHAR_MAX == 0xFFFF
std::string wide_to_string(std::wstring_view units) {
    return *decode(units, false);
}

std::optional<std::string> wide_to_string_strict(std::wstring_view units) {
    return decode(units, true);
}

std::wstring utf8_to_wide(std::string_view text) {
    return encode<wchar_t>(text);
}
#endif
