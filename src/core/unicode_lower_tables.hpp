#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// Tables generated at build time from the Unicode Character Database (tools/gen-unicode-lower.mjs).

inline constexpr std::size_t max_lower_length = 2;

// A code point whose lower-case form differs from itself; sorted by `code`.
struct LowerMapping {
    char32_t code;
    std::uint8_t length;
    char32_t lower[max_lower_length];
};

// An inclusive range of code points; sorted, disjoint, not adjacent.
struct CodeRange {
    char32_t first;
    char32_t last;
};

extern const LowerMapping lower_mappings[];
extern const std::size_t lower_mapping_count;
extern const CodeRange cased_ranges[];
extern const std::size_t cased_range_count;
extern const CodeRange case_ignorable_ranges[];
extern const std::size_t case_ignorable_range_count;
