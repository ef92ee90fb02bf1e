/*
 * Checks the parsing of hotkey text: which texts parse_accelerator accepts, which modifiers, key
 * and id it gives them, and which texts parse_hotkey_spec admits as a hotkey. The parsing tests
 * run over tables of texts. One test visits the whole KeyCode range, so a key without a listed
 * name fails it; another checks that ids are distinct over the same range and the sixteen modifier
 * sets.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/accelerator.hpp"
#include "core/hotkey_text.hpp"

namespace {

constexpr ModifierSet none{};
constexpr ModifierSet ctrl_alt{.alt = true, .ctrl = true};

struct GrammarCase {
    std::string text;
    std::optional<ModifierSet> modifiers; // none: the text is refused
    // Compared only when `modifiers` is set; refused rows leave it at its default.
    KeyCode key = KeyCode::Space;
};

TEST(ParseAccelerator, GrammarTable) {
    // Blanks around a part are dropped when a plus sign joins parts, but a lone key is taken as
    // written, so " F5" is refused. Modifiers come first, in any order, and may repeat; exactly
    // one key ends the text. Upper casing turns U+017F into S, so the row with it reads as Space,
    // and U+0131 into I; the ligature U+FB01 becomes the two letters FI, which name no key.
    const std::vector<GrammarCase> cases = {
        {"Ctrl+Alt+Space", ctrl_alt, KeyCode::Space},
        {"ctrl + alt + space", ctrl_alt, KeyCode::Space},
        {"CONTROL+OPTION+SPACE", ctrl_alt, KeyCode::Space},
        {"Alt+Ctrl+Space", ctrl_alt, KeyCode::Space},
        {"Ctrl+Ctrl+Alt+Space", ctrl_alt, KeyCode::Space},
        {"Ctrl + A", ModifierSet{.ctrl = true}, KeyCode::KeyA},
        {"\tCtrl\n+\u00a0A\u3000", ModifierSet{.ctrl = true}, KeyCode::KeyA},
        {"CmdOrCtrl+KeyB", ModifierSet{.ctrl = true}, KeyCode::KeyB},
        {"cmdorcontrol+b", ModifierSet{.ctrl = true}, KeyCode::KeyB},
        {"CommandOrCtrl+b", ModifierSet{.ctrl = true}, KeyCode::KeyB},
        {"CommandOrControl+b", ModifierSet{.ctrl = true}, KeyCode::KeyB},
        {"Super+E", ModifierSet{.super = true}, KeyCode::KeyE},
        {"Cmd+E", ModifierSet{.super = true}, KeyCode::KeyE},
        {"Command+E", ModifierSet{.super = true}, KeyCode::KeyE},
        {"Shift+Super+Alt+Ctrl+F24",
         ModifierSet{.alt = true, .ctrl = true, .shift = true, .super = true}, KeyCode::F24},
        {"F5", none, KeyCode::F5},
        {"f5", none, KeyCode::F5},
        {"Space", none, KeyCode::Space},
        {"A", none, KeyCode::KeyA},
        {" F5", std::nullopt},
        {"F5 ", std::nullopt},
        {"F25", std::nullopt},
        {"F0", std::nullopt},
        {"Ctrl+Alt", std::nullopt},
        {"Ctrl", std::nullopt},
        {"Ctrl++A", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"+A", std::nullopt},
        {"Ctrl+ +A", std::nullopt},
        {"A+Ctrl", std::nullopt},
        {"Ctrl+A+B", std::nullopt},
        {"", std::nullopt},
        {"Win+E", std::nullopt},
        {"Meta+E", std::nullopt},
        {"Ctrl+Shift", std::nullopt},
        {"Ctrl+ContextMenu", std::nullopt},
        {"Ctrl+Plus", std::nullopt},
        {"Ctrl+AA", std::nullopt},
        {"Ctrl+\xc3\xa4", std::nullopt},
        {"Ctrl+\xff", std::nullopt},
        // Characters whose upper case is ASCII match like their upper case.
        {"Ctrl+\xc5\xbfpace", ModifierSet{.ctrl = true}, KeyCode::Space},
        {"Ctrl+\xef\xac\x81", std::nullopt},
        {"\xef\xac\x80", std::nullopt},
        {"Ctrl+\xc4\xb1", ModifierSet{.ctrl = true}, KeyCode::KeyI},
    };
    for (const GrammarCase& c : cases) {
        const auto accelerator = parse_accelerator(c.text);
        // A refused text has nothing further to compare, and the dereferences below need a value.
        if (!c.modifiers) {
            EXPECT_EQ(accelerator, std::nullopt) << c.text;
            continue;
        }
        ASSERT_TRUE(accelerator.has_value()) << c.text;
        EXPECT_EQ(accelerator->modifiers, *c.modifiers) << c.text;
        EXPECT_EQ(accelerator->key_code, c.key) << c.text;
        // The id from the parser must equal the one computed from the expected parts, so code that
        // has only modifiers and key arrives at the same id.
        EXPECT_EQ(accelerator->hotkey_id, accelerator_id(*c.modifiers, c.key)) << c.text;
    }
}

// Spellings that must all give one key, and the name key_code_name returns for that key. ESC and
// ESCAPE, for example, both give Escape.
struct NameCase {
    std::vector<std::string> names;
    std::string code_name;
};

TEST(ParseAccelerator, EveryKeyName) {
    // The list is not const because the letters, digits and function keys are added by the loops
    // below.
    std::vector<NameCase> cases = {
        {{"`", "BACKQUOTE", "backquote"}, "Backquote"},
        {{"\\", "BACKSLASH"}, "Backslash"},
        {{"[", "BRACKETLEFT"}, "BracketLeft"},
        {{"]", "BRACKETRIGHT"}, "BracketRight"},
        {{",", "COMMA"}, "Comma"},
        {{"=", "EQUAL"}, "Equal"},
        {{"-", "MINUS"}, "Minus"},
        {{".", "PERIOD"}, "Period"},
        {{"'", "QUOTE"}, "Quote"},
        {{";", "SEMICOLON"}, "Semicolon"},
        {{"/", "SLASH"}, "Slash"},
        {{"BACKSPACE"}, "Backspace"},
        {{"CAPSLOCK"}, "CapsLock"},
        {{"ENTER"}, "Enter"},
        {{"SPACE"}, "Space"},
        {{"TAB"}, "Tab"},
        {{"DELETE"}, "Delete"},
        {{"END"}, "End"},
        {{"HOME"}, "Home"},
        {{"INSERT"}, "Insert"},
        {{"PAGEDOWN"}, "PageDown"},
        {{"PAGEUP"}, "PageUp"},
        {{"NUMLOCK"}, "NumLock"},
        {{"PRINTSCREEN"}, "PrintScreen"},
        {{"SCROLLLOCK"}, "ScrollLock"},
        {{"UP", "ARROWUP"}, "ArrowUp"},
        {{"DOWN", "ARROWDOWN"}, "ArrowDown"},
        {{"LEFT", "ARROWLEFT"}, "ArrowLeft"},
        {{"RIGHT", "ARROWRIGHT"}, "ArrowRight"},
        {{"ESC", "ESCAPE"}, "Escape"},
        {{"PAUSE", "PAUSEBREAK"}, "Pause"},
        {{"NUMADD", "NUMPADADD", "NUMPLUS", "NUMPADPLUS"}, "NumpadAdd"},
        {{"NUMSUBTRACT", "NUMPADSUBTRACT"}, "NumpadSubtract"},
        {{"NUMMULTIPLY", "NUMPADMULTIPLY"}, "NumpadMultiply"},
        {{"NUMDIVIDE", "NUMPADDIVIDE"}, "NumpadDivide"},
        {{"NUMDECIMAL", "NUMPADDECIMAL"}, "NumpadDecimal"},
        {{"NUMENTER", "NUMPADENTER"}, "NumpadEnter"},
        {{"NUMEQUAL", "NUMPADEQUAL"}, "NumpadEqual"},
        {{"VOLUMEUP", "AUDIOVOLUMEUP"}, "AudioVolumeUp"},
        {{"VOLUMEDOWN", "AUDIOVOLUMEDOWN"}, "AudioVolumeDown"},
        {{"VOLUMEMUTE", "AUDIOVOLUMEMUTE"}, "AudioVolumeMute"},
        {{"MEDIAPLAY"}, "MediaPlay"},
        {{"MEDIAPAUSE"}, "MediaPause"},
        {{"MEDIAPLAYPAUSE"}, "MediaPlayPause"},
        {{"MEDIASTOP"}, "MediaStop"},
        {{"MEDIATRACKNEXT"}, "MediaTrackNext"},
        {{"MEDIATRACKPREV", "MEDIATRACKPREVIOUS"}, "MediaTrackPrevious"},
    };
    // For 'A' this adds the names A and KEYA with the code name KeyA.
    for (char c = 'A'; c <= 'Z'; ++c)
        cases.push_back({{std::string(1, c), std::string("KEY") + c}, std::string("Key") + c});
    for (char c = '0'; c <= '9'; ++c) {
        // A bare digit is not the keypad digit, which needs a prefix: 5 and DIGIT5 give Digit5,
        // while NUM5 and NUMPAD5 give Numpad5.
        cases.push_back({{std::string(1, c), std::string("DIGIT") + c}, std::string("Digit") + c});
        cases.push_back(
            {{std::string("NUM") + c, std::string("NUMPAD") + c}, std::string("Numpad") + c});
    }
    for (int n = 1; n <= 24; ++n)
        cases.push_back({{"F" + std::to_string(n)}, "F" + std::to_string(n)});

    // One flag per key code, marked below; several names may mark the same flag.
    std::vector<bool> seen(key_code_count, false);
    for (const NameCase& c : cases) {
        for (const std::string& name : c.names) {
            // The modifier sends each name through the split at the plus sign, after which it must
            // still be taken whole as the key.
            const auto accelerator = parse_accelerator("Shift+" + name);
            ASSERT_TRUE(accelerator.has_value()) << name;
            EXPECT_EQ(key_code_name(accelerator->key_code), c.code_name) << name;
            seen[static_cast<std::size_t>(accelerator->key_code)] = true;
        }
    }
    // A key code that no row reached is reported by its name, so a new KeyCode needs a row above
    // as well as a name in the parser.
    for (int key = 0; key < key_code_count; ++key)
        EXPECT_TRUE(seen[static_cast<std::size_t>(key)])
            << key_code_name(static_cast<KeyCode>(key));
}

// Uniqueness is checked over all 16 modifier sets of each key, not only over those that the tables
// use.
TEST(ParseAccelerator, IdentifiersTellAcceleratorsApart) {
    std::vector<std::uint32_t> ids;
    for (int key = 0; key < key_code_count; ++key) {
        for (int bits = 0; bits < 16; ++bits) {
            // The four values fill alt, ctrl, shift and super in that order: bits 5, binary 0101,
            // gives alt and shift.
            const ModifierSet modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0,
                                        (bits & 8) != 0};
            const std::uint32_t id = accelerator_id(modifiers, static_cast<KeyCode>(key));
            // An id must lie from 1 to 0xBFFF, so zero cannot be an accelerator's id.
            EXPECT_GT(id, 0u);
            EXPECT_LT(id, 0xC000u);
            ids.push_back(id);
        }
    }
    // Sorting puts equal ids side by side, so one search for equal neighbours finds a clash
    // between any two of them.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// `tap` is compared only for a text that gave a spec: it tells whether the result must hold a
// TapSpec or another alternative.
struct SpecCase {
    std::string text;
    bool valid;
    bool tap = false;
};

// A key without a modifier passes here only as a function key: F5 and f24 are valid, while Space
// and A are refused although GrammarTable shows that parse_accelerator accepts them. Tap texts
// have a form of their own, and one bad field refuses the whole text, as the last number 100 does
// where 300 passes.
TEST(ParseHotkeySpec, FormsAndTheFunctionKeyRule) {
    const std::vector<SpecCase> cases = {
        {"Ctrl+Alt+Space", true},
        {"F5", true},
        {"f24", true},
        {"Super+E", true},
        {"Ctrl + A", true},
        {"Space", false},
        {"A", false},
        {"Escape", false},
        {"F25", false},
        {"Win+E", false},
        {"", false},
        {" F5", false},
        {"Numpad5", false},
        {"tap:ControlLeft:2::300", true, true},
        {"tap:ControlLeft:2::100", false},
        {"TAP:ControlLeft:1::300", false},
        {"tap:F5", false},
    };
    for (const SpecCase& c : cases) {
        const auto spec = parse_hotkey_spec(c.text);
        EXPECT_EQ(spec.has_value(), c.valid) << c.text;
        // The alternative can be asked only when there is a spec; one that was expected and is
        // missing has failed above.
        if (spec) {
            EXPECT_EQ(std::holds_alternative<TapSpec>(*spec), c.tap) << c.text;
        }
    }
}

} // namespace
