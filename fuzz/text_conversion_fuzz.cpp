// Arbitrary bytes through the UTF-8/UTF-16 conversions and the lower-case mapping: the results are
// always well-formed, and well-formed text survives a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/unicode_lower.hpp"
#include "core/utf16.hpp"
#include "core/utf8.hpp"

namespace {

// Walks the text one decoded character at a time and stops at the first position that yields no
// code. Empty text counts as well-formed.
bool is_well_formed(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Character character = decode_utf8(text, pos);
        if (!character.code) {
            return false;
        }
        pos += character.length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string units = utf8_to_utf16(bytes);
    const std::string text = wide_to_string(units);
    if (!is_well_formed(text) || !wide_to_string_strict(units)) {
        std::abort();
    }
    // Equality is demanded just of input that was valid UTF-8 to begin with. Input holding a NUL
    // is exempt from it, but not from the check above.
    if (is_well_formed(bytes) && bytes.find('\0') == std::string_view::npos && text != bytes) {
        std::abort();
    }
    // Raw bytes taken as UTF-16 units can hold unpaired surrogates. An odd last byte is dropped:
    // five bytes give two units.
    std::u16string raw(size / 2, u'\0');
    std::memcpy(raw.data(), data, raw.size() * sizeof(char16_t));
    if (!is_well_formed(wide_to_string(raw))) {
        std::abort();
    }
    const std::string lower = unicode_lower(text);
    // Lowering must also be idempotent: a second pass over its own result may change nothing.
    if (!is_well_formed(lower) || unicode_lower(lower) != lower) {
        std::abort();
    }
    return 0;
}
