/*
 * Exercises hot keys with input and registrations made by separate programs. hotkey_test_app
 * builds one app with a hidden main window for the whole process; the key helpers write key steps
 * as text, and send_keys passes them to key_sender. Waits go through pump_until, which keeps
 * dispatching this thread's messages, so windows can react while a test waits. HeldHotkey keeps a
 * hotkey_holder process running for its lifetime, while combination_free and keyboard_registration
 * ask the system about the current state.
 */
#include "support/hotkey_support.hpp"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "app/hotkey_state.hpp"
#include "app/raw_input.hpp"
#include "core/utf16.hpp"
#include "shell/app_core.hpp"
#include "shell/window_record.hpp"
#include "support/fixture_process.hpp"
#include "support/paths.hpp"

namespace {

constexpr wchar_t test_window_class[] = L"TessarinHotkeyTestMain";

// The caller owns the returned process handle and must close it; null means that the start failed.
HANDLE start_program(const std::wstring& exe, const std::vector<std::wstring>& arguments) {
    std::wstring command_line = quote_argument(exe);
    for (const auto& argument : arguments)
        command_line += L" " + quote_argument(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info)) {
        return nullptr;
    }
    CloseHandle(info.hThread);
    return info.hProcess;
}

// Writes the numbers in hexadecimal and adds the last colon only when there are flags: 'd', 0x41,
// 0x1E and "e" give d:41:1E:e, and without flags d:41:1E.
std::string key_step(char kind, unsigned vk, unsigned scan, const char* flags) {
    char step[32];
    std::snprintf(step, sizeof step, "%c:%X:%X%s%s", kind, vk, scan, *flags ? ":" : "", flags);
    return step;
}

// Runs once, from the static in hotkey_test_app. The app is static too, because the result keeps
// its address for the rest of the process.
HotkeyTestApp make_test_app() {
    static App app{AppManifest{}};
    auto service = global_hotkey_plugin().init(app);
    if (!service)
        std::fprintf(stderr, "hot key service: %s\n", service.error().c_str());
    app.manage<HotKeyState>();

    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = test_window_class;
    RegisterClassExW(&window_class);
    HWND window =
        CreateWindowExW(WS_EX_TOOLWINDOW, test_window_class, L"Tessarin test main", WS_POPUP, 0, 0,
                        320, 240, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    WindowDefinition definition;
    definition.label = "main";
    definition.visible = false;
    auto record = std::make_unique<WindowRecord>(app.core(), definition);
    record->native.reset(window);
    record->window = std::make_unique<WebviewWindow>(app, "main", window);
    // Taken before record moves into the map and becomes null; the window object itself stays at
    // its address.
    WebviewWindow* main = record->window.get();
    app.core().windows.emplace("main", std::move(record));
    install_raw_input_subclass(app, window);
    return HotkeyTestApp{&app, main, window};
}

// Wine hands keyboard input, raw input included, only to the thread of the foreground window:
// with none in front (as after the main window hides) the keys would go nowhere.
void ensure_foreground_window() {
    if (GetForegroundWindow())
        return;
    // Made on first need and then reused. The window belongs to the thread that creates it, so
    // that thread has to be the one that pumps.
    static HWND bystander =
        CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"bystander", WS_POPUP | WS_VISIBLE, 0, 0, 8,
                        8, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(bystander);
}

} // namespace

HotkeyTestApp& hotkey_test_app() {
    static HotkeyTestApp test_app = make_test_app();
    return test_app;
}

bool pump_until(const std::function<bool()>& done, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Asks once more at the deadline, as the condition may have come true since the loop
        // tested it.
        if (GetTickCount() - start > timeout_ms)
            return done();
        // Wakes on a message or after 10 ms. The cap matters because done may wait for something
        // that sends no message, such as a file appearing or a process ending.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

void pump_for(DWORD ms) {
    const DWORD start = GetTickCount();
    // The lambda ends the wait; the extra second keeps pump_until's own limit from coming first.
    pump_until([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

std::string key_down(unsigned vk, unsigned scan, bool extended) {
    return key_step('d', vk, scan, extended ? "e" : "");
}

std::string key_up(unsigned vk, unsigned scan, bool extended) {
    return key_step('u', vk, scan, extended ? "e" : "");
}

// Leaves the virtual key at 0 and sets the s flag, so the scan code alone names the key: 0x1D,
// extended, gives d:0:1D:es and u:0:1D:es.
std::vector<std::string> scan_code_tap(unsigned scan, bool extended) {
    const char* flags = extended ? "es" : "s";
    return {key_step('d', 0, scan, flags), key_step('u', 0, scan, flags)};
}

std::vector<std::string> key_tap(unsigned vk, unsigned scan, bool extended) {
    return {key_down(vk, scan, extended), key_up(vk, scan, extended)};
}

// Returns the program's exit code, -1 when it could not start, or 99 when it was ended for running
// past timeout_ms.
int run_program(const std::wstring& exe, const std::vector<std::wstring>& arguments,
                DWORD timeout_ms) {
    HANDLE process = start_program(exe, arguments);
    if (!process)
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    // Pump while waiting: the program's input reaches this thread's windows meanwhile.
    pump_until([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, timeout_ms);
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 5000);
    }
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return static_cast<int>(code);
}

// A sender that does not start (-1) or overruns its time (99) counts as a failure, like any other
// nonzero exit code.
bool send_keys(const std::vector<std::string>& steps) {
    ensure_foreground_window();
    std::vector<std::wstring> arguments;
    for (const std::string& step : steps)
        arguments.push_back(utf8_to_wide(step));
    return run_program(test_paths::fixture_exe(L"key_sender"), arguments) == 0;
}

bool shows_after_keys(HWND window, const std::vector<std::string>& steps) {
    const auto visible = [window] {
        return IsWindowVisible(window) != FALSE;
    };
    // A window that is already visible would make the result meaningless.
    EXPECT_FALSE(visible());
    EXPECT_TRUE(send_keys(steps));
    const bool shown = pump_until(visible, 1500);
    // Hides the window again so that the next call finds it as this one did.
    ShowWindow(window, SW_HIDE);
    pump_for(20);
    return shown;
}

HeldHotkey::HeldHotkey(UINT modifiers, UINT vk) {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    const std::wstring ready = std::wstring(folder) + L"hotkey-holder-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(GetTickCount()) + L".txt";
    wchar_t mods[16];
    wchar_t key[16];
    // Both numbers travel in hexadecimal without a prefix: MOD_CONTROL | MOD_SHIFT is passed as 6
    // and key 0x4B as 4B.
    std::swprintf(mods, 16, L"%X", modifiers);
    std::swprintf(key, 16, L"%X", vk);
    process_ =
        start_program(test_paths::fixture_exe(L"hotkey_holder"), {mods, key, L"--ready=" + ready});
    if (!process_)
        return;
    // The wait also ends when the holder exits, so the file is checked again afterwards: a holder
    // that ended without writing it leaves held_ false.
    held_ = pump_until(
                [&] {
                    return GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES ||
                           WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
                },
                15000) &&
            GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES;
    DeleteFileW(ready.c_str());
}

HeldHotkey::~HeldHotkey() {
    if (process_) {
        TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
    }
}

// Finds out by registering the combination and giving it up at once. With no window the
// registration belongs to the calling thread, and the id lies within 0 to 0xBFFF, the range
// Windows leaves to applications.
bool combination_free(UINT modifiers, UINT vk) {
    constexpr int probe_id = 0xBFFE;
    if (!RegisterHotKey(nullptr, probe_id, modifiers, vk))
        return false;
    UnregisterHotKey(nullptr, probe_id);
    return true;
}

KeyboardRegistration keyboard_registration() {
    RAWINPUTDEVICE devices[16];
    UINT count = 16;
    const UINT found = GetRegisteredRawInputDevices(devices, &count, sizeof(RAWINPUTDEVICE));
    // More than 16 registered devices also make the call fail, and the answer is then the same as
    // for no keyboard registration.
    if (found == static_cast<UINT>(-1))
        return {};
    for (UINT i = 0; i < found; ++i) {
        // Usage page 1 with usage 6 is the keyboard in the HID usage tables.
        if (devices[i].usUsagePage == 1 && devices[i].usUsage == 6)
            return {true, devices[i].dwFlags, devices[i].hwndTarget};
    }
    return {};
}

// Puts on_exit_ into the shared TAP_STATE when the object goes, whichever way the scope is left; a
// lock that is not usable leaves the state as it is.
TapRegistrationOnExit::~TapRegistrationOnExit() {
    auto state = TAP_STATE.lock();
    if (state.usable())
        state->registration = on_exit_;
}
