/*
 * Turns raw keyboard input into hot key taps and toggles the main window when one fires.
 * install_raw_input_subclass must run first, since it stores APP_HANDLE, which is checked before a
 * tap hot key is installed. From then on hotkey_window_proc sees the window's messages, and
 * WM_INPUT goes through feed_raw_input and feed_keyboard_record to the detector in TAP_STATE.
 * Setting RECORDING mutes this path. Registration, spec and detector are changed under the
 * TAP_STATE lock.
 */
#include "app/raw_input.hpp"

#include <commctrl.h>

#include <exception>
#include <vector>

#include "app/main_window.hpp"
#include "core/broken_invariant.hpp"
#include "core/command_args.hpp"

BreakableMutex<TapState> TAP_STATE;
std::atomic<App*> APP_HANDLE{nullptr};
std::atomic<bool> RECORDING{false};

namespace {

constexpr UINT_PTR subclass_id = 1;
constexpr USHORT generic_desktop_page = 1;
constexpr USHORT keyboard_usage = 6;
// RIDEV_INPUTSINK delivers keys while another program has the focus and needs a target window;
// RIDEV_DEVNOTIFY adds WM_INPUT_DEVICE_CHANGE.
constexpr DWORD tap_registration_flags = RIDEV_INPUTSINK | RIDEV_DEVNOTIFY;

bool register_keyboard(DWORD flags, HWND target) {
    const RAWINPUTDEVICE device{generic_desktop_page, keyboard_usage, flags, target};
    return RegisterRawInputDevices(&device, 1, sizeof device) != FALSE;
}

// Finds the process's own keyboard registration, if any, into `found`; false when the system
// cannot tell.
bool find_keyboard_registration(std::optional<RAWINPUTDEVICE>& found) {
    UINT count = 0;
    if (GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE)) ==
        static_cast<UINT>(-1)) {
        return false;
    }
    if (count == 0)
        return true;
    std::vector<RAWINPUTDEVICE> devices(count);
    const UINT written =
        GetRegisteredRawInputDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE));
    if (written == static_cast<UINT>(-1))
        return false;
    for (UINT i = 0; i < written && i < devices.size(); ++i) {
        if (devices[i].usUsagePage == generic_desktop_page &&
            devices[i].usUsage == keyboard_usage) {
            found = devices[i];
            break;
        }
    }
    return true;
}

TapRegistrationResult remove_tap_hotkey(TapState& state, const std::optional<TapSpec>& previous) {
    if (state.registration == KeyboardInputRegistration::Inactive)
        return std::optional<TapSpec>{};
    // Removal must name no window, or Windows refuses it. With a prior registration, registering
    // that one again replaces ours, so no removal is needed.
    const bool removed = state.registration == KeyboardInputRegistration::ActiveNoPrior
                             ? register_keyboard(RIDEV_REMOVE, nullptr)
                             : register_keyboard(state.saved_flags, state.saved_target);
    // On failure the state stays as it was, with the tap hot key still in force.
    if (!removed)
        return std::string("@inputError");
    state.registration = KeyboardInputRegistration::Inactive;
    return previous;
}

TapRegistrationResult install_tap_hotkey(TapState& state, HWND window, const TapSpec& spec,
                                         const std::optional<TapSpec>& previous) {
    if (APP_HANDLE.load() == nullptr)
        return std::string("@inputError");
    // Ours is already registered, so only the spec changes. Searching again would find our own
    // registration and save it over the earlier one.
    if (state.registration != KeyboardInputRegistration::Inactive) {
        state.spec = spec;
        state.detector.reset();
        return previous;
    }
    std::optional<RAWINPUTDEVICE> prior;
    // A process has one registration per usage, and registering replaces it, so the earlier one
    // must be read first.
    if (!find_keyboard_registration(prior) || !register_keyboard(tap_registration_flags, window))
        return std::string("@inputError");
    if (prior) {
        state.registration = KeyboardInputRegistration::ActiveWithPrior;
        state.saved_flags = prior->dwFlags;
        state.saved_target = prior->hwndTarget;
    } else {
        state.registration = KeyboardInputRegistration::ActiveNoPrior;
    }
    state.detector.reset();
    state.spec = spec;
    return previous;
}

// The modifier bit of a keyboard record; 0 for every other key.
std::uint8_t modifier_bit(const RAWKEYBOARD& keyboard) {
    const bool e0 = (keyboard.Flags & RI_KEY_E0) != 0;
    if (keyboard.MakeCode == 0x38 && e0)
        return alt_right_bit;
    switch (keyboard.VKey) {
    case VK_SHIFT:
        // Right Shift has its own scan code and no E0 prefix, so the make code tells the two
        // apart, unlike Ctrl and Alt.
        return keyboard.MakeCode == 0x36 ? shift_right_bit : shift_left_bit;
    case VK_CONTROL:
        return e0 ? control_right_bit : control_left_bit;
    case VK_MENU:
        return e0 ? alt_right_bit : alt_left_bit;
    case VK_LSHIFT:
        return shift_left_bit;
    case VK_RSHIFT:
        return shift_right_bit;
    case VK_LCONTROL:
        return control_left_bit;
    case VK_RCONTROL:
        return control_right_bit;
    case VK_LMENU:
        return alt_left_bit;
    case VK_RMENU:
        return alt_right_bit;
    default:
        return 0;
    }
}

// Reads one raw record and feeds it to the detector; true when the tap hot key fired.
bool feed_raw_input(LPARAM lparam) {
    RAWINPUT record;
    // This size is the 64-bit layout; a 32-bit build stops here.
    static_assert(sizeof record == 48);
    UINT size = sizeof record;
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lparam), RID_INPUT, &record, &size,
                        sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1) ||
        record.header.dwType != RIM_TYPEKEYBOARD) {
        return false;
    }
    return feed_keyboard_record(record.data.keyboard, static_cast<std::uint32_t>(GetMessageTime()));
}

void handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_ACTIVATEAPP:
        // Losing activation ends recording, or the hot keys would stay muted while another program
        // is in front.
        if (wparam == FALSE && RECORDING.load(std::memory_order_relaxed))
            set_recording(false);
        break;
    case WM_INPUT_DEVICE_CHANGE:
        // Stores the same value again just for the detector reset: a key held on a removed
        // keyboard may never send its release.
        set_recording(RECORDING.load(std::memory_order_relaxed));
        break;
    case WM_INPUT:
        // The lock taken in feed_keyboard_record is released before the toggle, so messages caused
        // by showing or hiding can lock TAP_STATE again.
        if (!RECORDING.load(std::memory_order_relaxed) && feed_raw_input(lparam)) {
            if (App* app = APP_HANDLE.load())
                toggle_main_window(*app);
        }
        break;
    default:
        break;
    }
}

} // namespace

bool feed_keyboard_record(const RAWKEYBOARD& keyboard, std::uint32_t message_time) {
    const bool e0 = (keyboard.Flags & RI_KEY_E0) != 0;
    // The fake Shift that the system adds around extended keys, and the Ctrl it adds to AltGr.
    if ((keyboard.MakeCode == 0x2A && e0) ||
        (keyboard.VKey == VK_CONTROL && keyboard.MakeCode == 0x21D))
        return false;
    const std::uint8_t bit = modifier_bit(keyboard);

    auto state = TAP_STATE.lock();
    if (!state.usable() || state->registration == KeyboardInputRegistration::Inactive)
        return false;
    // An overrun means that key events were lost, and E1 marks the Pause key's special sequence;
    // after either, the detector starts afresh.
    if (keyboard.MakeCode == KEYBOARD_OVERRUN_MAKE_CODE || (keyboard.Flags & RI_KEY_E1) != 0) {
        state->detector.reset();
        return false;
    }
    // Releasing right Ctrl, for example, sends Flags 3 (RI_KEY_BREAK plus RI_KEY_E0), which gives
    // control_right_bit and `down` false. Keys that are no modifier are fed too, with bit 0.
    const bool down = (keyboard.Flags & RI_KEY_BREAK) == 0;
    return state->detector.feed(state->spec, bit, down, message_time);
}

void install_raw_input_subclass(App& app, HWND window) {
    if (!SetWindowSubclass(window, hotkey_window_proc, subclass_id, 0))
        return;
    App* empty = nullptr;
    APP_HANDLE.compare_exchange_strong(empty, &app);
}

TapRegistrationResult register_tap_hotkey(HWND window, std::optional<TapSpec> spec) {
    auto state = TAP_STATE.lock();
    if (!state.usable())
        return std::string("@unavailable");
    // `spec` outlives a removal, so it counts as the previous one only while a registration is in
    // force.
    std::optional<TapSpec> previous;
    if (state->registration != KeyboardInputRegistration::Inactive)
        previous = state->spec;
    if (!spec)
        return remove_tap_hotkey(*state, previous);
    return install_tap_hotkey(*state, window, *spec, previous);
}

LRESULT CALLBACK hotkey_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR, DWORD_PTR) {
    // An exception must not unwind through the system code that called this procedure.
    try {
        handle_message(message, wparam, lparam);
    } catch (...) {
        broken_invariant("hot key window procedure: " + current_exception_text());
    }
    // Handled messages are passed on as well; for WM_INPUT the default procedure does the system's
    // clean-up.
    return DefSubclassProc(window, message, wparam, lparam);
}

void set_recording(bool enabled) {
    RECORDING.store(enabled, std::memory_order_relaxed);
    // A half-finished tap is dropped here, so it cannot be completed across the change.
    auto state = TAP_STATE.lock();
    if (state.usable() && state->registration != KeyboardInputRegistration::Inactive)
        state->detector.reset();
}

Answer recording(const RecordingArgs& args) {
    set_recording(args.enabled);
    return answer_null();
}
