/*
 * Each test changes the hot key through apply_hotkey and then checks the result from several
 * sides: the accelerator or tap state the program keeps, which combinations the system still has
 * free, and whether simulated keys bring up the window. SetUp puts Ctrl+Alt+F9 in force, turns
 * recording off and hides the window, because the application, TAP_STATE and the recording flag
 * are shared by the tests. A refused or failed change must leave all of these as they were. The
 * tests that break locks come last, since nothing mends them.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "app/apply_hotkey.hpp"
#include "app/hotkey_state.hpp"
#include "app/raw_input.hpp"
#include "core/command_args.hpp"
#include "support/hkcu_sandbox.hpp"
#include "support/hotkey_support.hpp"

// Applying hot key specs to the real system: accelerators through the hot key service, tap hot
// keys through raw input, the Run value under a sandboxed HKEY_CURRENT_USER, all or nothing.

namespace {

constexpr UINT ctrl_alt = MOD_CONTROL | MOD_ALT;
constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::vector<std::string> press_ctrl_alt(unsigned vk, unsigned scan) {
    // Modifiers go down first and come up last, so the key is struck while both are held.
    return {key_down(VK_CONTROL, 0x1D), key_down(VK_MENU, 0x38), key_down(vk, scan),
            key_up(vk, scan),           key_up(VK_MENU, 0x38),   key_up(VK_CONTROL, 0x1D)};
}

std::vector<std::string> double_ctrl_tap() {
    // Two complete taps one after the other, matching the 2 in the spec "tap:ControlLeft:2::300".
    auto steps = key_tap(VK_CONTROL, 0x1D);
    const auto again = key_tap(VK_CONTROL, 0x1D);
    steps.insert(steps.end(), again.begin(), again.end());
    return steps;
}

std::optional<Accelerator> stored_accelerator(App& app) {
    // The lock guard lives until the end of this expression, so the value is copied under the lock
    // and the caller holds no lock afterwards.
    return *app.state<HotKeyState>().accelerator.lock();
}

KeyboardInputRegistration tap_registration() {
    return TAP_STATE.lock()->registration;
}

bool run_value_present() {
    // With no buffers for type, data or size, the call just tells whether the value exists,
    // whatever its type.
    return RegGetValueW(HKEY_CURRENT_USER, run_key, L"Tessarin", RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
}

// Makes the Run key impossible to create: its parent is volatile, and a volatile key takes no
// lasting subkeys.
void make_run_key_uncreatable() {
    // Needs a sandbox where CurrentVersion does not exist yet: RegCreateKeyExW opens an existing
    // key as it is and ignores the volatile option. So tests call this before they apply any
    // startup choice.
    HKEY windows = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &windows, nullptr),
              ERROR_SUCCESS);
    HKEY current = nullptr;
    ASSERT_EQ(RegCreateKeyExW(windows, L"CurrentVersion", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &current, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(current);
    RegCloseKey(windows);
}

class ApplyHotkey : public testing::Test {
  protected:
    void SetUp() override {
        test_app = &hotkey_test_app();
        set_recording(false);
        // An empty optional as the answer means success, and an empty startup choice leaves the
        // Run value alone, so every test begins with this accelerator and no Run value of its own.
        ASSERT_EQ(apply_hotkey(*test_app->app, "Ctrl+Alt+F9", std::nullopt), std::nullopt);
        ShowWindow(test_app->window, SW_HIDE);
        // Gives messages still in the queue time to be handled before the test looks at the
        // window.
        pump_for(20);
    }
    void TearDown() override {
        set_recording(false);
        ShowWindow(test_app->window, SW_HIDE);
    }

    std::optional<std::string> apply(const std::string& text,
                                     std::optional<bool> startup = std::nullopt) {
        return apply_hotkey(*test_app->app, text, startup);
    }
    bool shows_after(const std::vector<std::string>& steps) {
        return shows_after_keys(test_app->window, steps);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the apply in SetUp
    // already works on the sandboxed registry.
    HkcuSandbox sandbox;
    HotkeyTestApp* test_app = nullptr;
};

TEST_F(ApplyHotkey, TheSameAcceleratorAgainIsNotRegisteredAgain) {
    const auto before = stored_accelerator(*test_app->app);
    ASSERT_TRUE(before.has_value());
    // Case, spaces and the names Control and Option make no difference: both texts parse to the
    // accelerator already in force.
    EXPECT_EQ(apply("ctrl + alt + f9"), std::nullopt);
    EXPECT_EQ(apply("Control+Option+F9"), std::nullopt);
    EXPECT_EQ(stored_accelerator(*test_app->app), before);
    EXPECT_FALSE(combination_free(ctrl_alt, VK_F9));
    EXPECT_TRUE(shows_after(press_ctrl_alt(VK_F9, 0x43)));
}

// The accelerator toggles on its press: the window comes up while the keys are still down, and
// their release toggles nothing.
TEST_F(ApplyHotkey, AcceleratorTogglesOnThePressNeverOnTheRelease) {
    const auto visible = [&] {
        return IsWindowVisible(test_app->window) != FALSE;
    };
    ASSERT_FALSE(visible());
    const bool pressed =
        send_keys({key_down(VK_CONTROL, 0x1D), key_down(VK_MENU, 0x38), key_down(VK_F9, 0x43)});
    // Pumps messages until the window is visible, for at most 1.5 seconds, while the keys are
    // still held.
    const bool shown_on_press = pump_until(visible, 1500);
    const bool released =
        send_keys({key_up(VK_F9, 0x43), key_up(VK_MENU, 0x38), key_up(VK_CONTROL, 0x1D)});
    // Time for a wrong second toggle to take effect: it would hide the window again and fail the
    // last check.
    pump_for(300);
    EXPECT_TRUE(pressed && released);
    EXPECT_TRUE(shown_on_press);
    EXPECT_TRUE(visible()) << "the release toggled the window again";
}

TEST_F(ApplyHotkey, RefusedTextsTouchNothing) {
    const auto before = stored_accelerator(*test_app->app);
    // Several of these are one step from a text that applies: F5 alone works but not with a
    // leading space, Super+E works but not Win+E, and the tap form works in lower case with 300
    // but not as TAP or with 100.
    for (const char* text :
         {"Space", "A", "Escape", "F25", "Win+E", "Ctrl+Alt", "Ctrl++A", "A+Ctrl", "Ctrl+A+B", "",
          " F5", "TAP:ControlLeft:1::300", "tap:ControlLeft:1::100", "tap:Ctrl+Alt+Space"}) {
        EXPECT_EQ(apply(text), "@invalidKey") << text;
    }
    EXPECT_EQ(stored_accelerator(*test_app->app), before);
    EXPECT_EQ(tap_registration(), KeyboardInputRegistration::Inactive);
}

TEST_F(ApplyHotkey, FunctionKeyAloneAndSuperCombinationsApply) {
    EXPECT_EQ(apply("f5"), std::nullopt);
    EXPECT_FALSE(combination_free(0, VK_F5));
    // Each successful apply releases the combination before it: F9 is free once F5 is taken, and
    // F5 once Super+E is.
    EXPECT_TRUE(combination_free(ctrl_alt, VK_F9));
    EXPECT_EQ(apply("Super+E"), std::nullopt);
    EXPECT_TRUE(combination_free(0, VK_F5));
    EXPECT_EQ(apply("Ctrl + A"), std::nullopt);
    EXPECT_TRUE(combination_free(MOD_WIN, 'E'));
}

TEST_F(ApplyHotkey, BusyCombinationKeepsTheOldHotkey) {
    // Takes the combination first, so the registration inside apply fails and Ctrl+Alt+F9 has to
    // stay in force.
    HeldHotkey holder(ctrl_alt, VK_F10);
    ASSERT_TRUE(holder.held());
    const auto before = stored_accelerator(*test_app->app);
    EXPECT_EQ(apply("Ctrl+Alt+F10"), "@keyBusy");
    EXPECT_EQ(stored_accelerator(*test_app->app), before);
    EXPECT_TRUE(shows_after(press_ctrl_alt(VK_F9, 0x43)));
}

TEST_F(ApplyHotkey, AcceleratorToTapAndBack) {
    EXPECT_EQ(apply("tap:ControlLeft:2::300"), std::nullopt);
    // The two kinds exclude each other: with a tap hot key in force no accelerator is stored, and
    // its combination is free again.
    EXPECT_EQ(stored_accelerator(*test_app->app), std::nullopt);
    EXPECT_TRUE(combination_free(ctrl_alt, VK_F9));
    // No raw keyboard registration existed before, so there is none to put back when the tap hot
    // key goes.
    EXPECT_EQ(tap_registration(), KeyboardInputRegistration::ActiveNoPrior);
    EXPECT_TRUE(shows_after(double_ctrl_tap()));
    EXPECT_FALSE(shows_after(press_ctrl_alt(VK_F9, 0x43)));

    EXPECT_EQ(apply("Ctrl+Alt+F11"), std::nullopt);
    EXPECT_EQ(tap_registration(), KeyboardInputRegistration::Inactive);
    // Going back also removes the keyboard from the process's raw input registrations, not just
    // from the program's own state.
    EXPECT_FALSE(keyboard_registration().present);
    EXPECT_FALSE(combination_free(ctrl_alt, VK_F11));
    EXPECT_TRUE(shows_after(press_ctrl_alt(VK_F11, 0x57)));
    EXPECT_FALSE(shows_after(double_ctrl_tap()));
}

TEST_F(ApplyHotkey, RefusedTapRemovalReleasesTheNewAccelerator) {
    HWND other = CreateWindowExW(0, L"STATIC", L"earlier target", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    // Usage page 1 with usage 6 is the keyboard, and RIDEV_INPUTSINK delivers input to the target
    // window even without focus. It must be registered before the tap hot key, which then records
    // it as the earlier registration to restore.
    const RAWINPUTDEVICE earlier{1, 6, RIDEV_INPUTSINK, other};
    ASSERT_TRUE(RegisterRawInputDevices(&earlier, 1, sizeof earlier));
    ASSERT_EQ(apply("tap:ControlLeft:2::300"), std::nullopt);
    // Left with the tap hot key as the only registration, which the test's end removes.
    const TapRegistrationOnExit restore(KeyboardInputRegistration::ActiveNoPrior);
    DestroyWindow(other);
    // An earlier registration that the system no longer takes back (see the raw input tests).
    TAP_STATE.lock()->saved_target = nullptr;

    // The change cannot finish because the tap hot key cannot be taken away, so F11 must be free
    // again and the tap hot key must still work.
    EXPECT_EQ(apply("Ctrl+Alt+F11"), "@inputError");
    EXPECT_TRUE(combination_free(ctrl_alt, VK_F11));
    EXPECT_EQ(stored_accelerator(*test_app->app), std::nullopt);
    EXPECT_EQ(tap_registration(), KeyboardInputRegistration::ActiveWithPrior);
    EXPECT_TRUE(shows_after(double_ctrl_tap()));
}

TEST_F(ApplyHotkey, StartupChoiceIsWrittenWithTheHotkey) {
    EXPECT_EQ(apply("Ctrl+Alt+F11", true), std::nullopt);
    EXPECT_TRUE(run_value_present());
    // The same accelerator again, so the Run value alone changes: true writes it, false deletes
    // it, and an empty choice would leave it.
    EXPECT_EQ(apply("Ctrl+Alt+F11", false), std::nullopt);
    EXPECT_FALSE(run_value_present());
}

TEST_F(ApplyHotkey, FailedRunValueWriteRollsTheAcceleratorBack) {
    make_run_key_uncreatable();
    const auto before = stored_accelerator(*test_app->app);
    const auto error = apply("Ctrl+Alt+F11", true);
    ASSERT_TRUE(error.has_value());
    // A prefix test, as the rest is the system's error number; the tap attempt below must give
    // exactly the same text.
    EXPECT_EQ(error->rfind("@startupError: ", 0), 0u) << *error;
    EXPECT_TRUE(combination_free(ctrl_alt, VK_F11));
    EXPECT_EQ(stored_accelerator(*test_app->app), before);
    EXPECT_TRUE(shows_after(press_ctrl_alt(VK_F9, 0x43)));

    // Rolling back a new tap hot key has to undo its raw input registration and leave Ctrl+Alt+F9
    // stored.
    EXPECT_EQ(apply("tap:ControlLeft:2::300", true), error);
    EXPECT_EQ(tap_registration(), KeyboardInputRegistration::Inactive);
    EXPECT_EQ(stored_accelerator(*test_app->app), before);
    // Without a choice the Run value is not looked at.
    EXPECT_EQ(apply("Ctrl+Alt+F11"), std::nullopt);
}

TEST_F(ApplyHotkey, FailedRunValueDeletionRollsTheAcceleratorBack) {
    ASSERT_EQ(apply("Ctrl+Alt+F11", true), std::nullopt);
    ASSERT_TRUE(run_value_present());
    // Comes after the value was written, so that the deletion below is what fails.
    deny_value_changes(run_key);
    const auto before = stored_accelerator(*test_app->app);
    // ERROR_ACCESS_DENIED is 5, so the expected text is "@startupError: 5".
    EXPECT_EQ(apply("Ctrl+Alt+F12", false),
              "@startupError: " + std::to_string(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(run_value_present());
    EXPECT_TRUE(combination_free(ctrl_alt, VK_F12));
    // The rollback returns to F11, the hot key in force just before, not to the F9 that SetUp
    // applied.
    EXPECT_EQ(stored_accelerator(*test_app->app), before);
    EXPECT_TRUE(shows_after(press_ctrl_alt(VK_F11, 0x57)));
}

TEST_F(ApplyHotkey, FailedRunValueWriteRollsTheTapHotkeyBack) {
    ASSERT_EQ(apply("tap:ControlLeft:2::300"), std::nullopt);
    make_run_key_uncreatable();
    const auto error = apply("Ctrl+Alt+F11", true);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("@startupError: ", 0), 0u) << *error;
    EXPECT_TRUE(combination_free(ctrl_alt, VK_F11));
    EXPECT_EQ(stored_accelerator(*test_app->app), std::nullopt);
    EXPECT_EQ(tap_registration(), KeyboardInputRegistration::ActiveNoPrior);
    // Comparing the whole spec shows that the old key, tap count and timing are back, not merely
    // that some tap hot key is registered.
    EXPECT_EQ(TAP_STATE.lock()->spec, parse_tap_hotkey("tap:ControlLeft:2::300"));

    // Replacing one tap hot key by another keeps the registration state the same, so the spec is
    // what reveals whether the rollback happened.
    EXPECT_EQ(apply("tap:ShiftRight:1::500", true), error);
    EXPECT_EQ(TAP_STATE.lock()->spec, parse_tap_hotkey("tap:ControlLeft:2::300"));
    EXPECT_TRUE(shows_after(double_ctrl_tap()));
}

TEST_F(ApplyHotkey, RecordingSilencesTheAccelerator) {
    set_recording(true);
    EXPECT_FALSE(shows_after(press_ctrl_alt(VK_F9, 0x43)));
    // Nothing is applied again here: clearing the flag is enough for the accelerator to work.
    set_recording(false);
    EXPECT_TRUE(shows_after(press_ctrl_alt(VK_F9, 0x43)));
}

TEST_F(ApplyHotkey, ApplySettingsAnswersNullOrTheError) {
    EXPECT_EQ(apply_settings(*test_app->app, ApplySettingsArgs{"Ctrl+Alt+F11", std::nullopt}).text,
              "null");
    const Answer refused = apply_settings(*test_app->app, ApplySettingsArgs{"Space", std::nullopt});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, "@invalidKey");
}

TEST(ApplyHotkeyWithoutWindow, AnswersClosed) {
    // Called for its effect; the application under test is the separate one below, which has the
    // hot key state but no window.
    hotkey_test_app();
    App other{AppManifest{}};
    other.manage<HotKeyState>();
    EXPECT_EQ(apply_hotkey(other, "Ctrl+Alt+F9", std::nullopt), "@closed");
    // The text is judged before the window is looked for, so an invalid key wins over "@closed".
    EXPECT_EQ(apply_hotkey(other, "Space", std::nullopt), "@invalidKey");
}

// Last in this program: a broken lock stays broken for the rest of the process.
TEST(ApplyHotkeyBrokenLocks, AnswerUnavailable) {
    HotkeyTestApp& test_app = hotkey_test_app();
    ASSERT_EQ(apply_hotkey(*test_app.app, "Ctrl+Alt+F6", std::nullopt), std::nullopt);
    const auto before = stored_accelerator(*test_app.app);
    try {
        // The exception leaves this block while the guard is held, and unlocking during that
        // unwinding marks the lock as broken; catching it outside keeps the test running.
        auto held = TAP_STATE.lock();
        throw std::runtime_error("tap state holder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(apply_hotkey(*test_app.app, "tap:ControlLeft:2::300", std::nullopt), "@unavailable");
    // A failed tap step leaves the accelerator registered and in force.
    EXPECT_FALSE(combination_free(ctrl_alt, VK_F6));
    EXPECT_EQ(stored_accelerator(*test_app.app), before);
    // An accelerator needs the tap state too, so this fails as well and F8 must not stay
    // registered.
    EXPECT_EQ(apply_hotkey(*test_app.app, "Ctrl+Alt+F8", std::nullopt), "@unavailable");
    EXPECT_TRUE(combination_free(ctrl_alt, VK_F8));
    // The recording flag can still be set although the tap state's lock is broken.
    set_recording(true);
    EXPECT_TRUE(RECORDING.load());
    set_recording(false);

    try {
        auto held = test_app.app->state<HotKeyState>().accelerator.lock();
        throw std::runtime_error("hot key state holder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(apply_hotkey(*test_app.app, "Ctrl+Alt+F8", std::nullopt), "@unavailable");
    EXPECT_TRUE(combination_free(ctrl_alt, VK_F8));
    // Even with both locks broken the text is checked first, so an invalid key is still named as
    // such.
    EXPECT_EQ(apply_hotkey(*test_app.app, "Space", std::nullopt), "@invalidKey");
}

} // namespace
