/*
 * Encodes bytes as Base64 text, with `base64_encode` calling `base64_append` on an empty string.
 */
#include "core/base64.hpp"

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    base64_append(out, bytes);
    return out;
}

void base64_append(std::string& out, std::span<const std::uint8_t> bytes) {
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The bytes 1, 2, 3 form 0x010203, whose six-bit parts 0, 16, 8, 3 give "AQID".
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.push_back(ALPHABET[(group >> 6) & 63]);
        out.push_back(ALPHABET[group & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes remain, and the absent ones count as zero bits: 1 alone gives "AQ==", and
    // 1, 2 give "AQI=".
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            group |= std::uint32_t{bytes[i + 1]} << 8;
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.push_back(rest == 2 ? ALPHABET[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
}
