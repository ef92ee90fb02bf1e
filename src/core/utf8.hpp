#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// One character read from UTF-8 text: its code point, or none for an ill-formed sequence, and the
// number of bytes it spans (an ill-formed sequence spans its longest well-formed prefix, at least
// one byte).
struct Utf8Character {
    std::optional<char32_t> code;
    std::size_t length = 1;
};

// Reads the character that starts at `pos` (< text.size()).
Utf8Character decode_utf8(std::string_view text, std::size_t pos);

void append_utf8(std::string& out, char32_t code);
