#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "app/raw_input.hpp"
#include "shell/app.hpp"
#include "shell/global_hotkey.hpp"
#include "shell/webview_window.hpp"

// What the hot key tests share: one application per test program with a real window "main"
// (no page in it), the hot key service and the managed `HotKeyState`, set up as the
// application's setup does for hot keys; and helper programs that press keys and hold hot keys.

struct HotkeyTestApp {
    App* app = nullptr;
    WebviewWindow* main = nullptr;
    HWND window = nullptr;
};

// Made on first use on the calling thread, which then owns the windows and must pump messages.
HotkeyTestApp& hotkey_test_app();

// Dispatches this thread's messages until `done` answers true or `timeout_ms` passes; answers
// `done()` at the end.
bool pump_until(const std::function<bool()>& done, DWORD timeout_ms);

// Dispatches this thread's messages for `ms` milliseconds.
void pump_for(DWORD ms);

// Key steps for the key_sender helper: "d:VK:SCAN[:FLAGS]", "u:...", "w:MS".
std::string key_down(unsigned vk, unsigned scan, bool extended = false);
std::string key_up(unsigned vk, unsigned scan, bool extended = false);
std::vector<std::string> key_tap(unsigned vk, unsigned scan, bool extended = false);
// A tap given by its scan code alone (KEYEVENTF_SCANCODE).
std::vector<std::string> scan_code_tap(unsigned scan, bool extended = false);

// Runs the key_sender helper with these steps to its end; false when it could not run or
// failed.
bool send_keys(const std::vector<std::string>& steps);

// Sends the steps with `window` hidden and answers whether it came up within a while; hides it
// again before answering.
bool shows_after_keys(HWND window, const std::vector<std::string>& steps);

// Runs `exe` with `arguments` to its end (at most `timeout_ms`); its exit code, or -1.
int run_program(const std::wstring& exe, const std::vector<std::wstring>& arguments,
                DWORD timeout_ms = 30000);

// A process of the hotkey_holder helper that owns a system-wide hot key until it goes.
class HeldHotkey {
  public:
    HeldHotkey(UINT modifiers, UINT vk);
    HeldHotkey(const HeldHotkey&) = delete;
    HeldHotkey& operator=(const HeldHotkey&) = delete;
    ~HeldHotkey();

    bool held() const { return held_; }

  private:
    HANDLE process_ = nullptr;
    bool held_ = false;
};

// Whether no window of the desktop holds this combination: tries to register it for a moment.
bool combination_free(UINT modifiers, UINT vk);

// Sets the process-wide tap state's registration to `on_exit` when it goes, also when a test
// stops at a failed assertion: a test that left the state as the system would not have it would
// otherwise break the tests after it.
class TapRegistrationOnExit {
  public:
    explicit TapRegistrationOnExit(KeyboardInputRegistration on_exit) : on_exit_(on_exit) {}
    TapRegistrationOnExit(const TapRegistrationOnExit&) = delete;
    TapRegistrationOnExit& operator=(const TapRegistrationOnExit&) = delete;
    ~TapRegistrationOnExit();

  private:
    KeyboardInputRegistration on_exit_;
};

// The process's raw input registration for the keyboard, if any.
struct KeyboardRegistration {
    bool present = false;
    DWORD flags = 0;
    HWND target = nullptr;
};
KeyboardRegistration keyboard_registration();
