#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The tap form of the hot key spec ("tap:ControlLeft:2::300") and the recogniser that turns
// modifier key events into taps. Plain logic: the caller hands in modifier bits and times.

// One bit per physical modifier key.
inline constexpr std::uint8_t control_left_bit = 1;
inline constexpr std::uint8_t control_right_bit = 2;
inline constexpr std::uint8_t alt_left_bit = 4;
inline constexpr std::uint8_t alt_right_bit = 8;
inline constexpr std::uint8_t shift_left_bit = 16;
inline constexpr std::uint8_t shift_right_bit = 32;

// The bits of a modifier name ("ControlLeft", "Alt", ...), matched exactly; none otherwise.
std::optional<std::uint8_t> modifier_mask(std::string_view name);

struct TapSpec {
    std::uint32_t interval_ms = 0; // longest press and longest gap, 150 to 800
    std::uint8_t tap_mask = 0;     // keys whose tap counts, never 0
    std::uint8_t held_mask = 0;    // 0, or the keys of which exactly one must be held
    bool double_tap = false;

    bool operator==(const TapSpec&) const = default;
};

// The tap spec of a tap text, or none when the text breaks any rule.
std::optional<TapSpec> parse_tap_hotkey(std::string_view text);

// Times are 32-bit millisecond counts of the message clock; spans are taken by wrapping
// subtraction, so a tap across the clock's wrap measures correctly.
struct TapDetector {
    bool armed = false;
    std::uint32_t press_time = 0;
    bool first_tap_pending = false;
    std::uint8_t first_tap_key = 0;
    std::uint32_t first_release_time = 0;
    std::uint8_t held_bits = 0;

    // `bit` is 0 for any key that is no Ctrl, Alt or Shift, else that key's one bit. Answers
    // true exactly when the event completes the tap hot key.
    bool feed(const TapSpec& spec, std::uint8_t bit, bool down, std::uint32_t now);

    // Forgets a tap in progress and every modifier seen down.
    void reset();
};
