/*
 * Drives the tap hot key against a real window: most tests install a spec with
 * register_tap_hotkey, send key steps and look at whether the window becomes visible. Others leave
 * the keyboard out and read or change the shared TAP_STATE, the RECORDING flag or the process's
 * keyboard registration directly. All of these are process-wide, so the fixture brings them to a
 * neutral state before and after each test. A result of register_tap_hotkey holds either the spec
 * that was in force before the call or an error text.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "app/raw_input.hpp"
#include "core/tap_hotkey.hpp"
#include "support/hotkey_support.hpp"

// The tap hot key's raw keyboard input: the process's own registration saved and restored, and
// keys sent with SendInput by a helper program arriving as WM_INPUT records at the main window.

namespace {

// Both Ctrl keys share this make code; the right one differs only by the E0 prefix, which the
// tests ask for with a third argument of true.
constexpr unsigned ctrl_scan = 0x1D;

// A text that does not parse fails the test but does not stop it: ASSERT cannot be used in a
// function that returns a value, so a default spec goes back instead.
TapSpec spec_of(const char* text) {
    const auto spec = parse_tap_hotkey(text);
    EXPECT_TRUE(spec.has_value()) << text;
    return spec.value_or(TapSpec{});
}

// No prefix is asked for, so this is the left Ctrl, the key that the ControlLeft specs wait for.
std::vector<std::string> ctrl_tap() {
    return key_tap(VK_CONTROL, ctrl_scan);
}

// Flattens the parts in order, so that a whole sequence goes out in one send and the test's own
// waiting does not add to the time between two taps.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> steps;
    for (const auto& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// The lock lives only for this one expression and the value is returned as a copy, so nothing is
// held when the test makes its next call.
KeyboardInputRegistration registration_state() {
    return TAP_STATE.lock()->registration;
}

class RawInput : public testing::Test {
  protected:
    // Each test starts with recording off, no tap spec in force and the window hidden. The hidden
    // window matters most: the tests take its appearing as the sign that the hot key fired.
    void SetUp() override {
        test_app = &hotkey_test_app();
        // A tap spec is refused while this handle is null, so without it the tests would fail
        // further on for an unrelated reason.
        ASSERT_NE(APP_HANDLE.load(), nullptr);
        set_recording(false);
        ASSERT_TRUE(std::holds_alternative<std::optional<TapSpec>>(
            register_tap_hotkey(test_app->window, std::nullopt)));
        ShowWindow(test_app->window, SW_HIDE);
        // Gives messages caused by hiding the window time to be handled before the test sends
        // keys.
        pump_for(20);
    }
    // The order matters: giving up the tap hot key can bring back a registration that the test
    // made earlier, so the raw removal has to come after it.
    void TearDown() override {
        set_recording(false);
        register_tap_hotkey(test_app->window, std::nullopt);
        // Usage page 1 with usage 6 is the keyboard. RIDEV_REMOVE requires a null target window.
        const RAWINPUTDEVICE remove{1, 6, RIDEV_REMOVE, nullptr};
        RegisterRawInputDevices(&remove, 1, sizeof remove);
        ShowWindow(test_app->window, SW_HIDE);
    }

    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // goes on.
    void install(const char* text) {
        const auto result = register_tap_hotkey(test_app->window, spec_of(text));
        ASSERT_TRUE(std::holds_alternative<std::optional<TapSpec>>(result));
    }

    bool visible() const { return IsWindowVisible(test_app->window) != FALSE; }

    // Sends the steps and answers whether the window came up within a while.
    bool shows_after(const std::vector<std::string>& steps) {
        return shows_after_keys(test_app->window, steps);
    }

    HotkeyTestApp* test_app = nullptr;
};

// Follows one cycle: a registration aimed at another window is replaced when the hot key is
// installed, and its flags and target come back when the hot key is removed.
TEST_F(RawInput, EarlierKeyboardRegistrationIsSavedAndRestored) {
    HWND other = CreateWindowExW(0, L"STATIC", L"earlier target", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    // RIDEV_INPUTSINK delivers input even when the target is in the background, and it needs a
    // target window.
    const RAWINPUTDEVICE earlier{1, 6, RIDEV_INPUTSINK, other};
    ASSERT_TRUE(RegisterRawInputDevices(&earlier, 1, sizeof earlier));

    const auto installed = register_tap_hotkey(test_app->window, spec_of("tap:ControlLeft:2::300"));
    // Nothing was in force before, so the answer is an empty optional and not the spec just
    // installed.
    ASSERT_EQ(installed, TapRegistrationResult(std::optional<TapSpec>{}));
    EXPECT_EQ(registration_state(), KeyboardInputRegistration::ActiveWithPrior);
    KeyboardRegistration now = keyboard_registration();
    EXPECT_TRUE(now.present);
    // 0x100 for background input plus 0x2000 for device notices gives 0x2100; the second flag is
    // what makes WM_INPUT_DEVICE_CHANGE arrive.
    EXPECT_EQ(now.flags, static_cast<DWORD>(RIDEV_INPUTSINK | RIDEV_DEVNOTIFY));
    EXPECT_EQ(now.target, test_app->window);

    const auto removed = register_tap_hotkey(test_app->window, std::nullopt);
    // Removal answers by the same rule as installation: it returns the spec that was in force
    // until now.
    EXPECT_EQ(removed, TapRegistrationResult(spec_of("tap:ControlLeft:2::300")));
    EXPECT_EQ(registration_state(), KeyboardInputRegistration::Inactive);
    now = keyboard_registration();
    EXPECT_TRUE(now.present);
    EXPECT_EQ(now.flags, static_cast<DWORD>(RIDEV_INPUTSINK));
    EXPECT_EQ(now.target, other);
    // The other window has to exist until here, because the restored registration names it as its
    // target.
    DestroyWindow(other);
}

// The counterpart with nothing to restore: the state records that there was no prior registration,
// and removal leaves the process without a keyboard registration.
TEST_F(RawInput, WithoutEarlierRegistrationRemovalRemovesTheKeyboard) {
    ASSERT_FALSE(keyboard_registration().present);
    install("tap:Alt:1::150");
    EXPECT_EQ(registration_state(), KeyboardInputRegistration::ActiveNoPrior);
    EXPECT_TRUE(keyboard_registration().present);
    register_tap_hotkey(test_app->window, std::nullopt);
    EXPECT_FALSE(keyboard_registration().present);
}

TEST_F(RawInput, ReplacingASpecMakesNoSystemCallAndResetsTheDetector) {
    install("tap:ControlLeft:2::300");
    // Changed behind the program's back: a system call would put 0x2100 back.
    const RAWINPUTDEVICE altered{1, 6, RIDEV_INPUTSINK, test_app->window};
    ASSERT_TRUE(RegisterRawInputDevices(&altered, 1, sizeof altered));
    // Pretends that left Ctrl is down, so that the zero expected below can only come from a reset.
    TAP_STATE.lock()->detector.held_bits = control_left_bit;

    const auto replaced = register_tap_hotkey(test_app->window, spec_of("tap:ShiftRight:1::500"));
    EXPECT_EQ(replaced, TapRegistrationResult(spec_of("tap:ControlLeft:2::300")));
    EXPECT_EQ(keyboard_registration().flags, static_cast<DWORD>(RIDEV_INPUTSINK));
    // One lock covers both checks, so they see the same state.
    auto state = TAP_STATE.lock();
    EXPECT_EQ(state->detector.held_bits, 0);
    EXPECT_EQ(state->spec, spec_of("tap:ShiftRight:1::500"));
}

// While the state is inactive, a registration belongs to someone else. Removal must leave it
// alone, which the unchanged flags of 0 show.
TEST_F(RawInput, RemovingWhenNothingIsInForceTouchesNothing) {
    const RAWINPUTDEVICE own{1, 6, 0, test_app->window};
    ASSERT_TRUE(RegisterRawInputDevices(&own, 1, sizeof own));
    EXPECT_EQ(register_tap_hotkey(test_app->window, std::nullopt),
              TapRegistrationResult(std::optional<TapSpec>{}));
    const KeyboardRegistration now = keyboard_registration();
    EXPECT_TRUE(now.present);
    EXPECT_EQ(now.flags, 0u);
}

TEST_F(RawInput, RefusedRemovalKeepsTheTapHotkeyWorking) {
    HWND other = CreateWindowExW(0, L"STATIC", L"earlier target", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    const RAWINPUTDEVICE earlier{1, 6, RIDEV_INPUTSINK, other};
    ASSERT_TRUE(RegisterRawInputDevices(&earlier, 1, sizeof earlier));
    install("tap:ControlLeft:2::300");
    // Left with the tap hot key as the only registration, which the test's end removes.
    const TapRegistrationOnExit restore(KeyboardInputRegistration::ActiveNoPrior);
    // Destroyed only after the installation has saved it as the earlier target.
    DestroyWindow(other);
    // Wine takes back a registration for a destroyed window; one that asks for input in the
    // background without a target window it refuses, as Windows does.
    TAP_STATE.lock()->saved_target = nullptr;
    // The saved flags ask for background input but the saved target is now null, so the system
    // refuses to restore them and the error text comes back. The state must then stay
    // ActiveWithPrior, as the tap registration is still the one in force.
    EXPECT_EQ(register_tap_hotkey(test_app->window, std::nullopt),
              TapRegistrationResult(std::string("@inputError")));
    EXPECT_EQ(registration_state(), KeyboardInputRegistration::ActiveWithPrior);
    EXPECT_EQ(keyboard_registration().target, test_app->window);
    // Goes beyond the stored state: a real double tap must still bring the window up.
    EXPECT_TRUE(shows_after(joined({ctrl_tap(), ctrl_tap()})));
}

// The first pair of taps shows the window and the second hides it. The first wait is an assertion
// because the second half means nothing unless the window is visible.
TEST_F(RawInput, DoubleTapFromAnotherProcessTogglesTheWindow) {
    install("tap:ControlLeft:2::300");
    ASSERT_TRUE(send_keys(joined({ctrl_tap(), ctrl_tap()})));
    ASSERT_TRUE(pump_until([&] { return visible(); }, 1500));
    ASSERT_TRUE(send_keys(joined({ctrl_tap(), ctrl_tap()})));
    EXPECT_TRUE(pump_until([&] { return !visible(); }, 1500));
}

TEST_F(RawInput, SidesAndHeldModifiersComeFromTheRecords) {
    // The spec's parts are the key, the number of taps, the modifier to hold and a time in
    // milliseconds: one tap of right Ctrl while left Shift is down.
    install("tap:ControlRight:1:ShiftLeft:300");
    EXPECT_FALSE(shows_after(ctrl_tap()));
    EXPECT_FALSE(shows_after(key_tap(VK_CONTROL, ctrl_scan, true)));
    // Make code 0x2A is left Shift and 0x36 is right Shift. Both are sent with the same VK_SHIFT,
    // so only the make code can tell this case from the next one.
    EXPECT_TRUE(shows_after(joined({{key_down(VK_SHIFT, 0x2A)},
                                    key_tap(VK_CONTROL, ctrl_scan, true),
                                    {key_up(VK_SHIFT, 0x2A)}})));
    EXPECT_FALSE(shows_after(joined({{key_down(VK_SHIFT, 0x36)},
                                     key_tap(VK_CONTROL, ctrl_scan, true),
                                     {key_up(VK_SHIFT, 0x36)}})));
    // Right Alt is make code 0x38 with the E0 prefix; it must be recognised whether the virtual
    // key is the general VK_MENU or the sided VK_RMENU.
    install("tap:AltRight:1::300");
    EXPECT_FALSE(shows_after(key_tap(VK_MENU, 0x38)));
    EXPECT_TRUE(shows_after(key_tap(VK_MENU, 0x38, true)));
    EXPECT_TRUE(shows_after(key_tap(VK_RMENU, 0x38, true)));
}

// With a limit of 300 ms, holding the key for 450 ms is too long and 50 ms is a tap.
TEST_F(RawInput, LongPressDoesNotFire) {
    install("tap:ControlLeft:1::300");
    EXPECT_FALSE(
        shows_after({key_down(VK_CONTROL, ctrl_scan), "w:450", key_up(VK_CONTROL, ctrl_scan)}));
    EXPECT_TRUE(
        shows_after({key_down(VK_CONTROL, ctrl_scan), "w:50", key_up(VK_CONTROL, ctrl_scan)}));
}

// A letter, the Windows key and a modifier each break the pair, even though both Ctrl taps are
// complete.
TEST_F(RawInput, OtherKeysBetweenTapsCancel) {
    install("tap:ControlLeft:2::300");
    EXPECT_FALSE(shows_after(joined({ctrl_tap(), key_tap('A', 0x1E), ctrl_tap()})));
    EXPECT_FALSE(shows_after(joined({ctrl_tap(), key_tap(VK_LWIN, 0x5B, true), ctrl_tap()})));
    EXPECT_FALSE(shows_after(joined({ctrl_tap(), key_tap(VK_SHIFT, 0x2A), ctrl_tap()})));
}

// Each case puts one extra key between two taps that would fire by themselves. If the window
// appears, the extra key was skipped; if it stays hidden, the key cancelled the pair.
TEST_F(RawInput, SkippedRecordsChangeNothing) {
    install("tap:ControlLeft:2::300");
    // The Shift the system adds around extended keys (make code 0x2A with E0): skipped. Any other
    // key with E0 counts as a key and cancels.
    EXPECT_TRUE(shows_after(joined({ctrl_tap(), scan_code_tap(0x2A, true), ctrl_tap()})));
    EXPECT_FALSE(shows_after(joined({ctrl_tap(), scan_code_tap(0x2B, true), ctrl_tap()})));
    // The Ctrl that goes with AltGr on some layouts (Ctrl with make code 0x21D): skipped.
    EXPECT_TRUE(shows_after(joined({ctrl_tap(), key_tap(VK_CONTROL, 0x21D), ctrl_tap()})));
}

// The keys are sent by scan code here, so the side has to follow from the E0 prefix: 0x38 with it
// is right Alt, without it left Alt.
TEST_F(RawInput, RightAltIsKnownByItsMakeCode) {
    install("tap:AltRight:1::300");
    EXPECT_TRUE(shows_after(scan_code_tap(0x38, true)));
    EXPECT_FALSE(shows_after(scan_code_tap(0x38)));
}

TEST_F(RawInput, OverrunRecordResetsTheDetector) {
    install("tap:ControlLeft:2::300");
    // A stray release of right Shift changes nothing; with the overrun make code it resets.
    EXPECT_TRUE(shows_after(joined({ctrl_tap(), {key_up(VK_RSHIFT, 0x36)}, ctrl_tap()})));
    EXPECT_FALSE(shows_after(joined({ctrl_tap(), {key_up(VK_RSHIFT, 0xFF)}, ctrl_tap()})));
}

// A keyboard record as the system delivers it: records with the E1 prefix cannot be sent with
// SendInput under Wine, so these are fed to the detector directly.
RAWKEYBOARD keyboard_record(USHORT vkey, USHORT make_code, USHORT flags) {
    RAWKEYBOARD record{};
    record.VKey = vkey;
    record.MakeCode = make_code;
    record.Flags = flags;
    // The message follows from the break bit alone: flags of RI_KEY_BREAK | RI_KEY_E1 (1 | 4 = 5)
    // still give WM_KEYUP.
    record.Message = (flags & RI_KEY_BREAK) != 0 ? WM_KEYUP : WM_KEYDOWN;
    return record;
}

TEST_F(RawInput, RecordsThatResetTheDetectorBreakADoubleTap) {
    install("tap:ControlLeft:2::300");
    const RAWKEYBOARD ctrl_down = keyboard_record(VK_CONTROL, ctrl_scan, RI_KEY_MAKE);
    const RAWKEYBOARD ctrl_up = keyboard_record(VK_CONTROL, ctrl_scan, RI_KEY_BREAK);
    struct Case {
        const char* between;
        std::optional<RAWKEYBOARD> record;
        bool fires;
    };
    // A stray release of right Shift changes nothing; with the E1 flag or the overrun make code
    // it resets.
    const Case cases[] = {
        {"nothing", std::nullopt, true},
        {"a stray release", keyboard_record(VK_RSHIFT, 0x36, RI_KEY_BREAK), true},
        {"an E1 record", keyboard_record(VK_RSHIFT, 0x36, RI_KEY_BREAK | RI_KEY_E1), false},
        {"an overrun record", keyboard_record(VK_RSHIFT, KEYBOARD_OVERRUN_MAKE_CODE, RI_KEY_BREAK),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        // Clears taps counted in the previous case, which could otherwise complete a pair in this
        // one.
        TAP_STATE.lock()->detector.reset();
        // The clock is made up, so the result does not depend on the machine's speed. With an
        // extra record the times run from 10020 to 10100, well inside 300 ms, so a case that does
        // not fire was broken by its record and not by lateness.
        std::uint32_t time = 10000;
        EXPECT_FALSE(feed_keyboard_record(ctrl_down, time += 20));
        EXPECT_FALSE(feed_keyboard_record(ctrl_up, time += 20));
        if (c.record) {
            EXPECT_FALSE(feed_keyboard_record(*c.record, time += 20));
        }
        EXPECT_FALSE(feed_keyboard_record(ctrl_down, time += 20));
        // Only the release that ends the second tap may fire; each earlier record must answer
        // false.
        EXPECT_EQ(feed_keyboard_record(ctrl_up, time += 20), c.fires);
    }
}

TEST_F(RawInput, DeviceChangeResetsTheDetectorAndKeepsRecording) {
    install("tap:ControlLeft:1::800");
    ASSERT_TRUE(send_keys({key_down(VK_CONTROL, ctrl_scan)}));
    pump_for(50);
    // SendMessageW returns after the window has handled the message, so the reset is done before
    // the release is sent. That release then has no press to go with.
    SendMessageW(test_app->window, WM_INPUT_DEVICE_CHANGE, GIDC_ARRIVAL, 0);
    EXPECT_FALSE(RECORDING.load());
    EXPECT_FALSE(shows_after({key_up(VK_CONTROL, ctrl_scan)}));

    // The same press, pause and release without a device change does fire, which shows that the 50
    // ms pause was not what stopped the first attempt.
    ASSERT_TRUE(send_keys({key_down(VK_CONTROL, ctrl_scan)}));
    pump_for(50);
    EXPECT_TRUE(shows_after({key_up(VK_CONTROL, ctrl_scan)}));

    // A device change resets the detector only; a recording in progress goes on.
    set_recording(true);
    SendMessageW(test_app->window, WM_INPUT_DEVICE_CHANGE, GIDC_REMOVAL, 0);
    EXPECT_TRUE(RECORDING.load());
}

TEST_F(RawInput, RecordingFeedsNothing) {
    install("tap:ControlLeft:1::800");
    set_recording(true);
    EXPECT_FALSE(shows_after(ctrl_tap()));
    // Pressed while recording, released after: a stray release.
    ASSERT_TRUE(send_keys({key_down(VK_CONTROL, ctrl_scan)}));
    // The press has to arrive while recording is still on, so messages are handled before the flag
    // is cleared.
    pump_for(50);
    set_recording(false);
    EXPECT_FALSE(shows_after({key_up(VK_CONTROL, ctrl_scan)}));
    EXPECT_TRUE(shows_after(ctrl_tap()));
}

TEST_F(RawInput, LosingActivationEndsRecordingAndResets) {
    install("tap:ControlLeft:1::800");
    set_recording(true);
    TAP_STATE.lock()->detector.held_bits = shift_left_bit;
    // Gaining activation (TRUE) must leave recording on; only losing it (FALSE) ends recording and
    // clears the held keys.
    SendMessageW(test_app->window, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(RECORDING.load());
    SendMessageW(test_app->window, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(RECORDING.load());
    EXPECT_EQ(TAP_STATE.lock()->detector.held_bits, 0);
}

// Without the application handle that the subclass leaves, a tap could toggle nothing: a tap hot
// key is refused and nothing is registered.
TEST_F(RawInput, WithoutTheApplicationHandleATapSpecIsRefused) {
    App* const handle = APP_HANDLE.exchange(nullptr);
    const auto refused = register_tap_hotkey(test_app->window, spec_of("tap:ControlLeft:1::300"));
    // Put back before the checks, so that the handle is in place again whatever they find.
    APP_HANDLE.store(handle);
    EXPECT_EQ(refused, TapRegistrationResult(std::string("@inputError")));
    EXPECT_EQ(registration_state(), KeyboardInputRegistration::Inactive);
    EXPECT_FALSE(keyboard_registration().present);
}

// The fixture has removed any spec, so even a complete double tap must neither show the window nor
// leave a key marked as held.
TEST_F(RawInput, NoFeedWhileInactive) {
    EXPECT_FALSE(shows_after(joined({ctrl_tap(), ctrl_tap()})));
    EXPECT_EQ(TAP_STATE.lock()->detector.held_bits, 0);
}

} // namespace
