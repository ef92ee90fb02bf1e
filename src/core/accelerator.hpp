#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The accelerator form of the hot key spec: modifier words and one key joined by "+", such as
// "Ctrl+Alt+Space". Plain text rules, shared by the global hot key service and its tests.

// Every key an accelerator can name, in the order of their code names' table.
enum class KeyCode : std::uint8_t {
    Backquote,
    Backslash,
    BracketLeft,
    BracketRight,
    Comma,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Equal,
    KeyA,
    KeyB,
    KeyC,
    KeyD,
    KeyE,
    KeyF,
    KeyG,
    KeyH,
    KeyI,
    KeyJ,
    KeyK,
    KeyL,
    KeyM,
    KeyN,
    KeyO,
    KeyP,
    KeyQ,
    KeyR,
    KeyS,
    KeyT,
    KeyU,
    KeyV,
    KeyW,
    KeyX,
    KeyY,
    KeyZ,
    Minus,
    Period,
    Quote,
    Semicolon,
    Slash,
    Backspace,
    CapsLock,
    Enter,
    Space,
    Tab,
    Delete,
    End,
    Home,
    Insert,
    PageDown,
    PageUp,
    NumLock,
    PrintScreen,
    ScrollLock,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Escape,
    Pause,
    Numpad0,
    Numpad1,
    Numpad2,
    Numpad3,
    Numpad4,
    Numpad5,
    Numpad6,
    Numpad7,
    Numpad8,
    Numpad9,
    NumpadAdd,
    NumpadSubtract,
    NumpadMultiply,
    NumpadDivide,
    NumpadDecimal,
    NumpadEnter,
    NumpadEqual,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    F14,
    F15,
    F16,
    F17,
    F18,
    F19,
    F20,
    F21,
    F22,
    F23,
    F24,
    AudioVolumeUp,
    AudioVolumeDown,
    AudioVolumeMute,
    MediaPlay,
    MediaPause,
    MediaPlayPause,
    MediaStop,
    MediaTrackNext,
    MediaTrackPrevious,
};

inline constexpr int key_code_count = static_cast<int>(KeyCode::MediaTrackPrevious) + 1;

struct ModifierSet {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool super = false; // the Windows key

    bool empty() const { return !alt && !ctrl && !shift && !super; }
    bool operator==(const ModifierSet&) const = default;
};

struct Accelerator {
    ModifierSet modifiers;
    KeyCode key_code = KeyCode::Space;
    // Derived from the modifiers and the key; below 0xC000, so it also serves as the system's
    // hot key id.
    std::uint32_t hotkey_id = 0;

    bool operator==(const Accelerator&) const = default;
};

// The W3C key code name of a key, such as "Space", "KeyA" or "F5".
std::string_view key_code_name(KeyCode key);

std::uint32_t accelerator_id(ModifierSet modifiers, KeyCode key);

// Reads an accelerator text (case-insensitive, blanks allowed around "+" when there is one), or
// none when the text is refused.
std::optional<Accelerator> parse_accelerator(std::string_view text);
