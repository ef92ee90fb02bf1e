#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <windows.h>

#include "core/answer.hpp"
#include "core/breakable_mutex.hpp"
#include "core/tap_hotkey.hpp"

class App;

// The tap hot key's input: raw keyboard records delivered to the main window through its
// subclass procedure, fed to the tap detector while a tap hot key is in force.

enum class KeyboardInputRegistration {
    Inactive,        // no registration of ours in force
    ActiveNoPrior,   // ours in force; undo by removing the keyboard registration
    ActiveWithPrior, // ours replaced the process's own; undo by registering `saved_*` again
};

struct TapState {
    KeyboardInputRegistration registration = KeyboardInputRegistration::Inactive;
    std::uint32_t saved_flags = 0;
    HWND saved_target = nullptr;
    TapDetector detector;
    TapSpec spec;
};

extern BreakableMutex<TapState> TAP_STATE;

// Set once, when the subclass is installed; the handle through which a tap toggles the window.
extern std::atomic<App*> APP_HANDLE;

// True while the page's hot key field has the focus: neither hot key kind toggles the window.
extern std::atomic<bool> RECORDING;

// Subclasses the main window with `hotkey_window_proc`. On failure nothing is reported and tap hot
// keys cannot be installed later ("@inputError").
void install_raw_input_subclass(App& app, HWND window);

// The tap spec in force before, or the error string ("@unavailable", "@inputError").
using TapRegistrationResult = std::variant<std::optional<TapSpec>, std::string>;

// Installs `spec` as the tap hot key (raw keyboard input to `window`), replaces the one in force,
// or with none removes it, restoring the process's earlier keyboard registration.
TapRegistrationResult register_tap_hotkey(HWND window, std::optional<TapSpec> spec);

// Feeds one keyboard record, received at `message_time` (the message's tick count), to the
// detector; true when the tap hot key fired. WM_INPUT reads its record into this.
bool feed_keyboard_record(const RAWKEYBOARD& keyboard, std::uint32_t message_time);

LRESULT CALLBACK hotkey_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR subclass_id, DWORD_PTR reference);

// Sets `RECORDING`, then resets the detector when a tap hot key is in force.
void set_recording(bool enabled);

struct RecordingArgs;

// Body of the page command `recording`: `set_recording`, answering null.
Answer recording(const RecordingArgs& args);
