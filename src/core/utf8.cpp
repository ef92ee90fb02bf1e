/*
 * Reads and writes single UTF-8 characters. The decoder takes the length and the bounds of the
 * second byte from the lead byte, then checks the rest one at a time. A caller steps through text
 * by adding each returned length, which is never zero.
 */
#include "core/utf8.hpp"

Utf8Character decode_utf8(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The bounds are narrowed for the second byte only: E0 and F0 raise the floor to exclude
    // overlong forms, ED lowers the ceiling to exclude surrogates, and F4 to stay within 0x10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {std::nullopt, 1};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (pos + k >= text.size()) {
            return {std::nullopt, k};
        }
        const auto byte = static_cast<unsigned char>(text[pos + k]);
        if (byte < low || byte > high) {
            // Spans only the bytes accepted so far, so the offending byte is read afresh: E2 82 41
            // gives an ill-formed length of 2, then "A".
            return {std::nullopt, k};
        }
        low = 0x80;
        high = 0xBF;
        // For E2 82 AC the value goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte & 0x3Fu);
    }
    return {value, length};
}

// Size alone picks the form, so the caller must pass a code point that is no surrogate and at most
// 0x10FFFF.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}
