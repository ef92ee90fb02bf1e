/*
 * Turns the text form of a tap hot key into a TapSpec and recognises single or double taps of
 * modifier keys in a stream of key events. The parser cuts the text into pieces, resolves both
 * modifier pieces through one name table and checks the ranges. The detector then receives that
 * spec with every event. It mirrors the keys that are down in held_bits and tracks one press and
 * one earlier tap, so it needs key-ups as well as key-downs, in the order they happened.
 */
#include "core/tap_hotkey.hpp"

#include <array>
#include <bit>

namespace {

struct ModifierName {
    std::string_view name;
    std::uint8_t mask;
};

// A name without a side carries both bits: as the tap piece it accepts either key, as the held
// piece either one but not both at once.
constexpr ModifierName modifier_names[] = {
    {"ControlLeft", control_left_bit},
    {"ControlRight", control_right_bit},
    {"Control", control_left_bit | control_right_bit},
    {"AltLeft", alt_left_bit},
    {"AltRight", alt_right_bit},
    {"Alt", alt_left_bit | alt_right_bit},
    {"ShiftLeft", shift_left_bit},
    {"ShiftRight", shift_right_bit},
    {"Shift", shift_left_bit | shift_right_bit},
};

// One optional "+", then one or more ASCII digits, within 32 bits.
std::optional<std::uint32_t> parse_interval(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps the value below 2^32 before the next multiplication, so
        // no length of input can overflow the 64 bits.
        if (value > 0xFFFF'FFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The five ":"-separated pieces of `text`, or none for any other count.
std::optional<std::array<std::string_view, 5>> split_pieces(std::string_view text) {
    std::array<std::string_view, 5> pieces;
    std::size_t count = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        // Tested before the store, so a sixth piece fails instead of running past the array.
        if (count == pieces.size())
            return std::nullopt;
        pieces[count++] = text.substr(0, colon);
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    if (count != pieces.size())
        return std::nullopt;
    return pieces;
}

// Time from `earlier` to `later` on the wrapping 32-bit clock.
std::uint32_t span(std::uint32_t later, std::uint32_t earlier) {
    // With later 5 and earlier 0xFFFFFFFB the result is 10.
    return static_cast<std::uint32_t>(later - earlier);
}

} // namespace

std::optional<std::uint8_t> modifier_mask(std::string_view name) {
    for (const ModifierName& entry : modifier_names) {
        if (entry.name == name)
            return entry.mask;
    }
    return std::nullopt;
}

std::optional<TapSpec> parse_tap_hotkey(std::string_view text) {
    const auto pieces = split_pieces(text);
    if (!pieces || (*pieces)[0] != "tap")
        return std::nullopt;
    const auto tap_mask = modifier_mask((*pieces)[1]);
    if (!tap_mask)
        return std::nullopt;
    std::uint8_t held_mask = 0;
    if (!(*pieces)[3].empty()) {
        const auto held = modifier_mask((*pieces)[3]);
        if (!held)
            return std::nullopt;
        held_mask = *held;
    }
    const auto interval = parse_interval((*pieces)[4]);
    // The masks must not overlap: tapping "Control" (3) while "ControlLeft" (1) is held is
    // refused, because 3 & 1 is not 0.
    if (!interval || (*tap_mask & held_mask) != 0 || *interval < 150 || *interval > 800)
        return std::nullopt;
    const std::string_view count = (*pieces)[2];
    if (count != "1" && count != "2")
        return std::nullopt;
    // "tap:ControlLeft:2::300" ends here as interval 300, tap mask 1, held mask 0, double tap.
    return TapSpec{*interval, *tap_mask, held_mask, count == "2"};
}

bool TapDetector::feed(const TapSpec& spec, std::uint8_t bit, bool down, std::uint32_t now) {
    // Another key turns the press into a chord such as Ctrl+C, so the tap is dropped; held_bits
    // stays, since the modifiers are still down.
    if (bit == 0) {
        armed = false;
        first_tap_pending = false;
        return false;
    }
    const bool was_held = (held_bits & bit) != 0;
    // Drops auto-repeated key-downs, which would otherwise restart press_time, and releases of
    // keys never seen down. It also lets the XOR below set the bit on a press and clear it on a
    // release.
    if (down == was_held)
        return false;
    const auto others = static_cast<std::uint8_t>(held_bits & ~bit);
    held_bits = static_cast<std::uint8_t>(held_bits ^ bit);

    // Without a held mask no other modifier may be down. With "Alt" (12), others of 4 pass, while
    // 4 | 16 fails because two keys are down.
    const bool held_ok = spec.held_mask == 0
                             ? others == 0
                             : std::popcount(others) == 1 && (others & spec.held_mask) != 0;
    // The held key's own events land here too, as its bit is outside tap_mask, so it must stay
    // down through both taps of a double tap.
    if (!held_ok || (bit & spec.tap_mask) == 0) {
        armed = false;
        first_tap_pending = false;
        return false;
    }

    if (down) {
        // A second press with another key, or too long after the first release, starts a new first
        // tap instead.
        if (first_tap_pending &&
            (bit != first_tap_key || span(now, first_release_time) > spec.interval_ms)) {
            first_tap_pending = false;
        }
        armed = true;
        press_time = now;
        return false;
    }

    if (!armed)
        return false;
    armed = false;
    if (span(now, press_time) > spec.interval_ms) {
        first_tap_pending = false;
        return false;
    }
    if (!spec.double_tap)
        return true;
    // Clearing the flag makes a third quick tap the start of a new pair.
    if (first_tap_pending) {
        first_tap_pending = false;
        return true;
    }
    first_tap_pending = true;
    first_tap_key = bit;
    first_release_time = now;
    return false;
}

// The times and first_tap_key may stay stale, because they are read only while their flag is set.
void TapDetector::reset() {
    armed = false;
    first_tap_pending = false;
    held_bits = 0;
}
