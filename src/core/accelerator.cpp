/*
 * Turns accelerator text into a set of modifiers, one key and a numeric id, and maps keys back to
 * their names. The text is split at "+", each part is trimmed and upper-cased, then looked up
 * first as a modifier and after that as a key. The lookups rest on constant tables and on the
 * order of the `KeyCode` values, so the enum and the tables must change together. No state is kept
 * between calls.
 */
#include "core/accelerator.hpp"

#include <array>
#include <string>

#include "core/utf8.hpp"

namespace {

// Indexed by the numeric value of `KeyCode`, so both lists need the same order. An entry too many
// fails to compile, but one too few leaves an empty name at the end and, if dropped from the
// middle, shifts the names after it.
constexpr std::array<std::string_view, key_code_count> code_names{
    "Backquote",
    "Backslash",
    "BracketLeft",
    "BracketRight",
    "Comma",
    "Digit0",
    "Digit1",
    "Digit2",
    "Digit3",
    "Digit4",
    "Digit5",
    "Digit6",
    "Digit7",
    "Digit8",
    "Digit9",
    "Equal",
    "KeyA",
    "KeyB",
    "KeyC",
    "KeyD",
    "KeyE",
    "KeyF",
    "KeyG",
    "KeyH",
    "KeyI",
    "KeyJ",
    "KeyK",
    "KeyL",
    "KeyM",
    "KeyN",
    "KeyO",
    "KeyP",
    "KeyQ",
    "KeyR",
    "KeyS",
    "KeyT",
    "KeyU",
    "KeyV",
    "KeyW",
    "KeyX",
    "KeyY",
    "KeyZ",
    "Minus",
    "Period",
    "Quote",
    "Semicolon",
    "Slash",
    "Backspace",
    "CapsLock",
    "Enter",
    "Space",
    "Tab",
    "Delete",
    "End",
    "Home",
    "Insert",
    "PageDown",
    "PageUp",
    "NumLock",
    "PrintScreen",
    "ScrollLock",
    "ArrowUp",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
    "Escape",
    "Pause",
    "Numpad0",
    "Numpad1",
    "Numpad2",
    "Numpad3",
    "Numpad4",
    "Numpad5",
    "Numpad6",
    "Numpad7",
    "Numpad8",
    "Numpad9",
    "NumpadAdd",
    "NumpadSubtract",
    "NumpadMultiply",
    "NumpadDivide",
    "NumpadDecimal",
    "NumpadEnter",
    "NumpadEqual",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "F16",
    "F17",
    "F18",
    "F19",
    "F20",
    "F21",
    "F22",
    "F23",
    "F24",
    "AudioVolumeUp",
    "AudioVolumeDown",
    "AudioVolumeMute",
    "MediaPlay",
    "MediaPause",
    "MediaPlayPause",
    "MediaStop",
    "MediaTrackNext",
    "MediaTrackPrevious",
};

// Names are compared with the output of `to_upper`, so an alias written in lower case would never
// match.
struct KeyAlias {
    std::string_view name; // upper case
    KeyCode key;
};

// Names besides each key's own code name.
constexpr KeyAlias key_aliases[] = {
    {"`", KeyCode::Backquote},
    {"\\", KeyCode::Backslash},
    {"[", KeyCode::BracketLeft},
    {"]", KeyCode::BracketRight},
    {",", KeyCode::Comma},
    {"=", KeyCode::Equal},
    {"-", KeyCode::Minus},
    {".", KeyCode::Period},
    {"'", KeyCode::Quote},
    {";", KeyCode::Semicolon},
    {"/", KeyCode::Slash},
    {"UP", KeyCode::ArrowUp},
    {"DOWN", KeyCode::ArrowDown},
    {"LEFT", KeyCode::ArrowLeft},
    {"RIGHT", KeyCode::ArrowRight},
    {"ESC", KeyCode::Escape},
    {"PAUSEBREAK", KeyCode::Pause},
    {"NUMADD", KeyCode::NumpadAdd},
    {"NUMPLUS", KeyCode::NumpadAdd},
    {"NUMPADPLUS", KeyCode::NumpadAdd},
    {"NUMSUBTRACT", KeyCode::NumpadSubtract},
    {"NUMMULTIPLY", KeyCode::NumpadMultiply},
    {"NUMDIVIDE", KeyCode::NumpadDivide},
    {"NUMDECIMAL", KeyCode::NumpadDecimal},
    {"NUMENTER", KeyCode::NumpadEnter},
    {"NUMEQUAL", KeyCode::NumpadEqual},
    {"VOLUMEUP", KeyCode::AudioVolumeUp},
    {"VOLUMEDOWN", KeyCode::AudioVolumeDown},
    {"VOLUMEMUTE", KeyCode::AudioVolumeMute},
    {"MEDIATRACKPREV", KeyCode::MediaTrackPrevious},
};

// Pairs a word with the `ModifierSet` flag it switches on, through a pointer to member.
struct ModifierWord {
    std::string_view word;
    bool ModifierSet::*modifier;
};

// Several words may share a flag, so "Ctrl+Control+A" is accepted and equals "Ctrl+A". The
// combined forms such as "CMDORCTRL" mean ctrl, while plain "CMD" means super.
constexpr ModifierWord modifier_words[] = {
    {"ALT", &ModifierSet::alt},
    {"OPTION", &ModifierSet::alt},
    {"CTRL", &ModifierSet::ctrl},
    {"CONTROL", &ModifierSet::ctrl},
    {"CMDORCTRL", &ModifierSet::ctrl},
    {"CMDORCONTROL", &ModifierSet::ctrl},
    {"COMMANDORCTRL", &ModifierSet::ctrl},
    {"COMMANDORCONTROL", &ModifierSet::ctrl},
    {"SHIFT", &ModifierSet::shift},
    {"SUPER", &ModifierSet::super},
    {"CMD", &ModifierSet::super},
    {"COMMAND", &ModifierSet::super},
};

// The character at `text[at]`, moving `at` past it; an ill-formed sequence reads as U+FFFD, which
// matches no name.
char32_t decode_at(std::string_view text, std::size_t& at) {
    // The loops in `trim` and `to_upper` end only because `at` advances, so they rely on a length
    // of at least 1 for ill-formed bytes too.
    const Utf8Character character = decode_utf8(text, at);
    at += character.length;
    return character.code.value_or(U'\uFFFD');
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// `text` without white space at either end.
std::string_view trim(std::string_view text) {
    // `begin` is fixed at the first character that is not white space, and `end` moves past each
    // later one, so inner blanks survive. For " Ctrl " they end as 1 and 5, which gives "Ctrl".
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t at = 0;
    bool seen_other = false;
    while (at < text.size()) {
        const std::size_t start = at;
        const char32_t c = decode_at(text, at);
        if (!is_white_space(c)) {
            if (!seen_other)
                begin = start;
            seen_other = true;
            end = at;
        }
    }
    return seen_other ? text.substr(begin, end - begin) : std::string_view{};
}

// The full upper-case form as far as names can be matched: ASCII letters, and the few other
// characters whose upper case is ASCII (dotless i, long s and the Latin ligatures). Any other
// non-ASCII character becomes a byte that no name holds.
std::string to_upper(std::string_view text) {
    std::string upper;
    // No character yields more bytes than it took in: U+FB03 is three bytes long and becomes
    // "FFI". One reservation is therefore enough.
    upper.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = decode_at(text, at);
        if (c < 0x80) {
            const auto ascii = static_cast<char>(c);
            upper += ascii >= 'a' && ascii <= 'z' ? static_cast<char>(ascii - 'a' + 'A') : ascii;
            continue;
        }
        switch (c) {
        case 0x0131:
            upper += 'I';
            break;
        case 0x017F:
            upper += 'S';
            break;
        case 0xFB00:
            upper += "FF";
            break;
        case 0xFB01:
            upper += "FI";
            break;
        case 0xFB02:
            upper += "FL";
            break;
        case 0xFB03:
            upper += "FFI";
            break;
        case 0xFB04:
            upper += "FFL";
            break;
        case 0xFB05:
        case 0xFB06:
            upper += "ST";
            break;
        default:
            upper += '\x80';
        }
    }
    return upper;
}

// `upper` must already be upper-cased; only `code_name` is folded here, letter by letter, which
// spares a second table of upper-case names.
bool equals_upper(std::string_view upper, std::string_view code_name) {
    if (upper.size() != code_name.size())
        return false;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const char c = code_name[i];
        const char up = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper[i] != up)
            return false;
    }
    return true;
}

// Tries single letters and digits, then the short "NUM7" form, then the code names and last the
// aliases. The token is not trimmed here, so surrounding blanks prevent a match.
std::optional<KeyCode> key_by_name(std::string_view token) {
    const std::string upper = to_upper(token);
    if (upper.size() == 1) {
        const char c = upper[0];
        // Relies on KeyA to KeyZ being consecutive in the enum: "c" becomes 'C', an offset of 2,
        // and so KeyC. The digit ranges below depend on the same rule.
        if (c >= 'A' && c <= 'Z')
            return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (c - 'A'));
        if (c >= '0' && c <= '9')
            return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit0) + (c - '0'));
    }
    // Covers "Num0" to "Num9" only; the longer "Numpad7" is found through the code names.
    if (upper.size() == 4 && upper.starts_with("NUM") && upper[3] >= '0' && upper[3] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad0) + (upper[3] - '0'));
    for (int key = 0; key < key_code_count; ++key) {
        if (equals_upper(upper, code_names[static_cast<std::size_t>(key)]))
            return static_cast<KeyCode>(key);
    }
    for (const KeyAlias& alias : key_aliases) {
        if (alias.name == upper)
            return alias.key;
    }
    return std::nullopt;
}

// Sets the matching flag and leaves the others as they were. False means the token is no modifier
// and `modifiers` is unchanged, so the caller can try it as a key.
bool add_modifier(std::string_view token, ModifierSet& modifiers) {
    const std::string upper = to_upper(token);
    for (const ModifierWord& entry : modifier_words) {
        if (entry.word == upper) {
            modifiers.*entry.modifier = true;
            return true;
        }
    }
    return false;
}

} // namespace

std::string_view key_code_name(KeyCode key) {
    return code_names[static_cast<std::size_t>(key)];
}

// The low four bits hold the modifiers and the bits above hold the key plus one, so distinct
// combinations get distinct ids. Ctrl+Alt+Space has key 50 and bits 3, giving 51 * 16 + 3 = 819.
// The added one keeps the id above zero even for Backquote, key 0, without modifiers. The largest
// possible id is 117 * 16 + 15 = 1887.
std::uint32_t accelerator_id(ModifierSet modifiers, KeyCode key) {
    const std::uint32_t bits = (modifiers.alt ? 1u : 0u) | (modifiers.ctrl ? 2u : 0u) |
                               (modifiers.shift ? 4u : 0u) | (modifiers.super ? 8u : 0u);
    return ((static_cast<std::uint32_t>(key) + 1) << 4) | bits;
}

std::optional<Accelerator> parse_accelerator(std::string_view text) {
    // A text without "+" must be exactly one key name. It is not trimmed, so " A" is refused, and
    // so is a lone modifier such as "Ctrl".
    if (text.find('+') == std::string_view::npos) {
        const auto key = key_by_name(text);
        if (!key)
            return std::nullopt;
        return Accelerator{{}, *key, accelerator_id({}, *key)};
    }
    ModifierSet modifiers;
    std::optional<KeyCode> key;
    while (true) {
        const std::size_t plus = text.find('+');
        // On the last round `plus` is npos, and `substr` then takes all the remaining text.
        const std::string_view token = trim(text.substr(0, plus));
        // An empty part refuses texts such as "Ctrl++A" or "Ctrl+". A part that follows the key is
        // refused too, so the key must come last: "A+Ctrl" yields none.
        if (token.empty() || key)
            return std::nullopt;
        if (!add_modifier(token, modifiers)) {
            key = key_by_name(token);
            if (!key)
                return std::nullopt;
        }
        if (plus == std::string_view::npos)
            break;
        text.remove_prefix(plus + 1);
    }
    // Reached without a key when every part was a modifier, as in "Ctrl+Shift".
    if (!key)
        return std::nullopt;
    return Accelerator{modifiers, *key, accelerator_id(modifiers, *key)};
}
