/*
 * Registers accelerators with the global hot key service and checks the result from outside, by
 * asking the system whether a combination is free and by sending real key strokes. Text is parsed
 * into an Accelerator, registered with a handler from an EventLog, and the events collected there
 * are compared after messages have been pumped. The log is locked, since presses and releases
 * arrive on different threads. The tests share system-wide state, so a combination held by another
 * program makes them fail.
 */
#include <atomic>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "core/accelerator.hpp"
#include "shell/global_hotkey.hpp"
#include "support/hotkey_support.hpp"
#include "support/thread_count.hpp"

// The global hot key service with real system hot keys, pressed by SendInput of another process.

namespace {

struct SeenEvent {
    std::uint32_t hotkey_id;
    HotKeyEventState state;
    // The thread that ran the handler, which is how the tests tell where a press and a release are
    // reported.
    DWORD thread;
};

struct EventLog {
    std::mutex mutex;
    std::vector<SeenEvent> events;

    // The handler keeps a bare pointer to this log, so the log must outlive the last event that
    // can reach it.
    HotKeyHandler handler() {
        return [this](const Accelerator& accelerator, HotKeyEventState state) {
            std::lock_guard lock(mutex);
            events.push_back({accelerator.hotkey_id, state, GetCurrentThreadId()});
        };
    }
    // Returns a copy, so that a test can look through the events while another thread may still
    // add one.
    std::vector<SeenEvent> snapshot() {
        std::lock_guard lock(mutex);
        return events;
    }
};

// A text that cannot be parsed is recorded as a failure, yet the test goes on with an empty
// Accelerator instead of reading a missing value.
Accelerator parsed(const char* text) {
    const auto accelerator = parse_accelerator(text);
    EXPECT_TRUE(accelerator.has_value()) << text;
    return accelerator.value_or(Accelerator{});
}

// The modifiers go down before the key and come up after it, because the system matches a hot key
// against the modifiers held at the moment of the key press.
std::vector<std::string> press_ctrl_alt(unsigned vk, unsigned scan) {
    return {key_down(VK_CONTROL, 0x1D), key_down(VK_MENU, 0x38), key_down(vk, scan),
            key_up(vk, scan),           key_up(VK_MENU, 0x38),   key_up(VK_CONTROL, 0x1D)};
}

class GlobalHotkeyService : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the bodies can use `service`
        // without checking it.
        auto created = create_global_hotkey_service();
        ASSERT_TRUE(created.ok()) << created.error();
        service = std::move(created.value());
    }
    GlobalHotKeyServicePtr service;
};

TEST_F(GlobalHotkeyService, RegistersAndReleasesTheCombination) {
    const Accelerator accelerator = parsed("Ctrl+Alt+F9");
    ASSERT_TRUE(combination_free(MOD_CONTROL | MOD_ALT, VK_F9));
    EventLog log;
    ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler()));
    EXPECT_FALSE(combination_free(MOD_CONTROL | MOD_ALT, VK_F9));
    // The same accelerator a second time is refused, and the one release below still frees the
    // combination.
    EXPECT_FALSE(register_accelerator(*service, accelerator, log.handler()));
    unregister_accelerator(*service, accelerator);
    EXPECT_TRUE(combination_free(MOD_CONTROL | MOD_ALT, VK_F9));
    // Releasing what is no longer registered must do no harm.
    unregister_accelerator(*service, accelerator);
}

TEST_F(GlobalHotkeyService, CombinationHeldByAnotherProcessIsRefused) {
    HeldHotkey holder(MOD_CONTROL | MOD_SHIFT, VK_F10);
    ASSERT_TRUE(holder.held());
    // A direct attempt comes first, to prove that the system itself refuses the combination before
    // the service's answer is judged.
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_SHIFT, VK_F10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
    EventLog log;
    // Other order, lower case and spaces still name the held combination. The next line shows that
    // a refusal leaves the service usable for another key.
    EXPECT_FALSE(register_accelerator(*service, parsed("shift + ctrl + f10"), log.handler()));
    EXPECT_TRUE(register_accelerator(*service, parsed("Ctrl+Shift+F11"), log.handler()));
}

TEST_F(GlobalHotkeyService, PressAndReleaseFromAnotherProcessReachTheHandler) {
    const Accelerator accelerator = parsed("Ctrl+Alt+F9");
    EventLog log;
    ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler()));
    ASSERT_TRUE(send_keys(press_ctrl_alt(VK_F9, 0x43)));
    // The press is reported on this thread, so its messages have to be pumped while the test
    // waits.
    ASSERT_TRUE(pump_until([&] { return log.snapshot().size() >= 2; }, 5000));
    // Gives a surplus event, such as a repeated press, time to show up before the exact count is
    // checked.
    pump_for(100);
    const auto events = log.snapshot();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].state, HotKeyEventState::pressed);
    EXPECT_EQ(events[0].hotkey_id, accelerator.hotkey_id);
    EXPECT_EQ(events[0].thread, GetCurrentThreadId());
    EXPECT_EQ(events[1].state, HotKeyEventState::released);
    EXPECT_EQ(events[1].hotkey_id, accelerator.hotkey_id);
    // The release comes from a different thread than the press, so a handler must be ready to run
    // on either.
    EXPECT_NE(events[1].thread, GetCurrentThreadId());
}

TEST_F(GlobalHotkeyService, HoldsAThreadOnlyWhileAPressedKeyIsWatched) {
    // Counted after the fixture has built its own service, so the difference below belongs to the
    // second service alone.
    const std::size_t before = own_thread_count();
    auto created = create_global_hotkey_service();
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(own_thread_count(), before);
    const Accelerator accelerator = parsed("Ctrl+Alt+F8");
    EventLog log;
    ASSERT_TRUE(register_accelerator(*created.value(), accelerator, log.handler()));
    EXPECT_EQ(own_thread_count(), before);
    // The second round shows that watching can start again after its thread has ended. Each round
    // adds a press and a release, so the log must reach 2 and then 4 events.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(send_keys(press_ctrl_alt(VK_F8, 0x42)));
        ASSERT_TRUE(pump_until([&] { return log.snapshot().size() >= 2u * (round + 1); }, 5000));
        // The thread may end a little after it has reported the release, so the count is awaited
        // and not read once.
        EXPECT_TRUE(pump_until([&] { return own_thread_count() == before; }, 10000))
            << "round " << round << ": " << own_thread_count() << " threads, " << before
            << " before";
    }
    EXPECT_EQ(log.snapshot().back().state, HotKeyEventState::released);
}

TEST_F(GlobalHotkeyService, OtherCombinationsAndUnregisteredKeysReportNothing) {
    const Accelerator accelerator = parsed("Ctrl+Alt+F9");
    EventLog log;
    ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler()));
    // Two near misses: the right modifiers with another key, then the right key without Alt.
    ASSERT_TRUE(send_keys(press_ctrl_alt(VK_F8, 0x42)));
    ASSERT_TRUE(send_keys({key_down(VK_CONTROL, 0x1D), key_down(VK_F9, 0x43), key_up(VK_F9, 0x43),
                           key_up(VK_CONTROL, 0x1D)}));
    // Nothing signals that an event did not come, so a fixed time has to pass before the log is
    // taken as empty.
    pump_for(300);
    EXPECT_TRUE(log.snapshot().empty());

    unregister_accelerator(*service, accelerator);
    ASSERT_TRUE(send_keys(press_ctrl_alt(VK_F9, 0x43)));
    pump_for(300);
    EXPECT_TRUE(log.snapshot().empty());
}

TEST_F(GlobalHotkeyService, KeyNamesMapToTheirVirtualKeys) {
    struct Case {
        const char* text;
        UINT modifiers;
        UINT vk;
    };
    // Each text is registered through the service and then looked up by its modifiers and virtual
    // key, so an error in either half of the mapping leaves the expected combination free.
    const Case cases[] = {
        {"Super+E", MOD_WIN, 'E'},
        {"Ctrl+Alt+Space", MOD_CONTROL | MOD_ALT, VK_SPACE},
        {"Shift+Alt+Numpad7", MOD_SHIFT | MOD_ALT, VK_NUMPAD7},
        {"Ctrl+Shift+`", MOD_CONTROL | MOD_SHIFT, VK_OEM_3},
        {"Ctrl+Alt+PageDown", MOD_CONTROL | MOD_ALT, VK_NEXT},
        {"Ctrl+Alt+F24", MOD_CONTROL | MOD_ALT, VK_F24},
    };
    for (const Case& c : cases) {
        EventLog log;
        const Accelerator accelerator = parsed(c.text);
        ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler())) << c.text;
        EXPECT_FALSE(combination_free(c.modifiers, c.vk)) << c.text;
        unregister_accelerator(*service, accelerator);
        EXPECT_TRUE(combination_free(c.modifiers, c.vk)) << c.text;
    }
}

// Every key by its code name, each registered with three modifiers that nothing else holds: the
// system must hold the virtual key that Windows gives that key.
TEST_F(GlobalHotkeyService, EveryKeyRegistersItsOwnVirtualKey) {
    struct Case {
        const char* key;
        UINT vk;
    };
    // Some keys share a virtual key: Enter and NumpadEnter are both VK_RETURN, and Pause and
    // MediaPause are both VK_PAUSE.
    const Case cases[] = {
        {"Backquote", VK_OEM_3},
        {"Backslash", VK_OEM_5},
        {"BracketLeft", VK_OEM_4},
        {"BracketRight", VK_OEM_6},
        {"Comma", VK_OEM_COMMA},
        {"Digit0", '0'},
        {"Digit1", '1'},
        {"Digit2", '2'},
        {"Digit3", '3'},
        {"Digit4", '4'},
        {"Digit5", '5'},
        {"Digit6", '6'},
        {"Digit7", '7'},
        {"Digit8", '8'},
        {"Digit9", '9'},
        {"Equal", VK_OEM_PLUS},
        {"KeyA", 'A'},
        {"KeyB", 'B'},
        {"KeyC", 'C'},
        {"KeyD", 'D'},
        {"KeyE", 'E'},
        {"KeyF", 'F'},
        {"KeyG", 'G'},
        {"KeyH", 'H'},
        {"KeyI", 'I'},
        {"KeyJ", 'J'},
        {"KeyK", 'K'},
        {"KeyL", 'L'},
        {"KeyM", 'M'},
        {"KeyN", 'N'},
        {"KeyO", 'O'},
        {"KeyP", 'P'},
        {"KeyQ", 'Q'},
        {"KeyR", 'R'},
        {"KeyS", 'S'},
        {"KeyT", 'T'},
        {"KeyU", 'U'},
        {"KeyV", 'V'},
        {"KeyW", 'W'},
        {"KeyX", 'X'},
        {"KeyY", 'Y'},
        {"KeyZ", 'Z'},
        {"Minus", VK_OEM_MINUS},
        {"Period", VK_OEM_PERIOD},
        {"Quote", VK_OEM_7},
        {"Semicolon", VK_OEM_1},
        {"Slash", VK_OEM_2},
        {"Backspace", VK_BACK},
        {"CapsLock", VK_CAPITAL},
        {"Enter", VK_RETURN},
        {"Space", VK_SPACE},
        {"Tab", VK_TAB},
        {"Delete", VK_DELETE},
        {"End", VK_END},
        {"Home", VK_HOME},
        {"Insert", VK_INSERT},
        {"PageDown", VK_NEXT},
        {"PageUp", VK_PRIOR},
        {"NumLock", VK_NUMLOCK},
        {"PrintScreen", VK_SNAPSHOT},
        {"ScrollLock", VK_SCROLL},
        {"ArrowUp", VK_UP},
        {"ArrowDown", VK_DOWN},
        {"ArrowLeft", VK_LEFT},
        {"ArrowRight", VK_RIGHT},
        {"Escape", VK_ESCAPE},
        {"Pause", VK_PAUSE},
        {"Numpad0", VK_NUMPAD0},
        {"Numpad1", VK_NUMPAD1},
        {"Numpad2", VK_NUMPAD2},
        {"Numpad3", VK_NUMPAD3},
        {"Numpad4", VK_NUMPAD4},
        {"Numpad5", VK_NUMPAD5},
        {"Numpad6", VK_NUMPAD6},
        {"Numpad7", VK_NUMPAD7},
        {"Numpad8", VK_NUMPAD8},
        {"Numpad9", VK_NUMPAD9},
        {"NumpadAdd", VK_ADD},
        {"NumpadSubtract", VK_SUBTRACT},
        {"NumpadMultiply", VK_MULTIPLY},
        {"NumpadDivide", VK_DIVIDE},
        {"NumpadDecimal", VK_DECIMAL},
        {"NumpadEnter", VK_RETURN},
        {"NumpadEqual", VK_OEM_NEC_EQUAL},
        {"F1", VK_F1},
        {"F2", VK_F2},
        {"F3", VK_F3},
        {"F4", VK_F4},
        {"F5", VK_F5},
        {"F6", VK_F6},
        {"F7", VK_F7},
        {"F8", VK_F8},
        {"F9", VK_F9},
        {"F10", VK_F10},
        {"F11", VK_F11},
        {"F12", VK_F12},
        {"F13", VK_F13},
        {"F14", VK_F14},
        {"F15", VK_F15},
        {"F16", VK_F16},
        {"F17", VK_F17},
        {"F18", VK_F18},
        {"F19", VK_F19},
        {"F20", VK_F20},
        {"F21", VK_F21},
        {"F22", VK_F22},
        {"F23", VK_F23},
        {"F24", VK_F24},
        {"AudioVolumeUp", VK_VOLUME_UP},
        {"AudioVolumeDown", VK_VOLUME_DOWN},
        {"AudioVolumeMute", VK_VOLUME_MUTE},
        {"MediaPlay", VK_PLAY},
        {"MediaPause", VK_PAUSE},
        {"MediaPlayPause", VK_MEDIA_PLAY_PAUSE},
        {"MediaStop", VK_MEDIA_STOP},
        {"MediaTrackNext", VK_MEDIA_NEXT_TRACK},
        {"MediaTrackPrevious", VK_MEDIA_PREV_TRACK},
    };
    // A key code added without a row here stops the build. Together with the count of distinct
    // codes at the end, this shows that no code is listed twice in place of another.
    static_assert(std::size(cases) == key_code_count);
    constexpr UINT modifiers = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
    std::set<KeyCode> named;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string text = std::string("Ctrl+Alt+Shift+") + c.key;
        const Accelerator accelerator = parsed(text.c_str());
        named.insert(accelerator.key_code);
        // The way back: the code must yield the very name it was parsed from.
        EXPECT_EQ(key_code_name(accelerator.key_code), c.key);
        EventLog log;
        ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler()));
        EXPECT_FALSE(combination_free(modifiers, c.vk));
        // Needed before the next row, since keys that share a virtual key ask the system for the
        // same combination, and the second would be refused.
        unregister_accelerator(*service, accelerator);
        EXPECT_TRUE(combination_free(modifiers, c.vk));
    }
    EXPECT_EQ(named.size(), std::size(cases));
}

} // namespace
