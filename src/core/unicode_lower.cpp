/*
 * Lower-cases UTF-8 text with sorted Unicode tables. Pure ASCII takes a short path; other text is
 * first decoded into a list of characters, because the form of a sigma depends on its neighbours
 * on both sides. Each character is then written as its mapping, as the right sigma, or as its
 * original bytes when nothing applies. The binary searches depend on the tables being sorted by
 * code point.
 */
#include "core/unicode_lower.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "core/unicode_lower_tables.hpp"
#include "core/utf8.hpp"

namespace {

// A character of the input with the bytes it came from; ill-formed bytes have no code point and
// are copied unchanged.
struct Character {
    std::optional<char32_t> code;
    std::string_view bytes;
};

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t small_sigma = 0x03C3;
constexpr char32_t final_sigma = 0x03C2;

bool in_ranges(std::span<const CodeRange> ranges, char32_t c) {
    // Finds the first range that starts after c; only the range just before it can contain c, and
    // there is none when the search ends at the beginning.
    const auto it =
        std::upper_bound(ranges.begin(), ranges.end(), c,
                         [](char32_t code, const CodeRange& r) { return code < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

bool is_cased(std::optional<char32_t> c) {
    // An ill-formed byte is neither cased nor case-ignorable, so it stops the scan around a sigma
    // and acts as a word boundary.
    return c && in_ranges({cased_ranges, cased_range_count}, *c);
}

bool is_case_ignorable(std::optional<char32_t> c) {
    return c && in_ranges({case_ignorable_ranges, case_ignorable_range_count}, *c);
}

const LowerMapping* find_mapping(char32_t c) {
    const std::span<const LowerMapping> table{lower_mappings, lower_mapping_count};
    const auto it =
        std::lower_bound(table.begin(), table.end(), c,
                         [](const LowerMapping& m, char32_t code) { return m.code < code; });
    // The search stops at the first code not below c, so equality must still be tested; null means
    // c has no mapping.
    return it != table.end() && it->code == c ? &*it : nullptr;
}

// Final sigma: a cased letter before it and none after it, skipping case-ignorable characters
// on both sides.
bool is_final_sigma(const std::vector<Character>& characters, std::size_t index) {
    std::size_t before = index;
    while (before > 0 && is_case_ignorable(characters[before - 1].code)) {
        --before;
    }
    // A sigma with no cased letter before it, such as one standing alone, takes the ordinary small
    // form.
    if (before == 0 || !is_cased(characters[before - 1].code)) {
        return false;
    }
    std::size_t after = index + 1;
    while (after < characters.size() && is_case_ignorable(characters[after].code)) {
        ++after;
    }
    return after == characters.size() || !is_cased(characters[after].code);
}

void append_lower_ascii(std::string& out, std::string_view text) {
    for (const char c : text) {
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
}

} // namespace

std::string unicode_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        append_lower_ascii(out, text);
        return out;
    }
    std::vector<Character> characters;
    // The stored views point into `text`, and each decoded length is at least one, so the loop
    // always advances.
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Character decoded = decode_utf8(text, pos);
        characters.push_back({decoded.code, text.substr(pos, decoded.length)});
        pos += decoded.length;
    }
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const Character& character = characters[i];
        if (!character.code) {
            out.append(character.bytes);
            continue;
        }
        // Comes before the table lookup because a table entry cannot depend on context.
        if (*character.code == capital_sigma) {
            append_utf8(out, is_final_sigma(characters, i) ? final_sigma : small_sigma);
            continue;
        }
        const LowerMapping* mapping = find_mapping(*character.code);
        if (mapping == nullptr) {
            out.append(character.bytes);
            continue;
        }
        // One character can give two: in Unicode, U+0130 becomes "i" followed by U+0307.
        for (std::size_t k = 0; k < mapping->length; ++k) {
            append_utf8(out, mapping->lower[k]);
        }
    }
    return out;
}
