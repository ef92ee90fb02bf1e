// Two figures of the hot key paths under Wine:
//  - the main window's raw-input subclass per WM_INPUT record while a tap hot key is in force
//    (records sent by another process; timed by a subclass installed above it);
//  - an accelerator press handled by the hot key service's window up to the window shown,
//    focused and "shown" sent (a window covering the monitor, hidden by its own hide before each
//    press, as the launcher's), against a bare ShowWindow and focus round trip in the same run
//    (the goal is at most 1.5 times the bare round trip). There is no page here, so the event
//    is emitted to no listener.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include "app/apply_hotkey.hpp"
#include "app/raw_input.hpp"
#include "core/accelerator.hpp"
#include "support/hotkey_support.hpp"

namespace {

constexpr int rounds = 201;

double now_us() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<double> record_times;

LRESULT CALLBACK timing_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                             DWORD_PTR) {
    if (message != WM_INPUT)
        return DefSubclassProc(window, message, wparam, lparam);
    const double start = now_us();
    const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
    record_times.push_back(now_us() - start);
    return result;
}

void bench_raw_input(HotkeyTestApp& test_app) {
    register_tap_hotkey(test_app.window, parse_tap_hotkey("tap:ControlLeft:2::300"));
    SetWindowSubclass(test_app.window, timing_proc, 77, 0);
    std::vector<std::string> steps;
    for (int i = 0; i < 100; ++i) {
        for (const auto& step : key_tap('A', 0x1E))
            steps.push_back(step);
        for (const auto& step : key_tap(VK_SHIFT, 0x2A))
            steps.push_back(step);
    }
    send_keys(steps);
    pump_until([] { return record_times.size() >= 400; }, 5000);
    RemoveWindowSubclass(test_app.window, timing_proc, 77);
    register_tap_hotkey(test_app.window, std::nullopt);
    if (record_times.empty()) {
        std::printf("raw input: no records arrived\n");
        return;
    }
    std::printf("hotkey_window_proc per WM_INPUT record: median %.2f us over %zu records\n",
                median(record_times), record_times.size());
}

void bench_accelerator(HotkeyTestApp& test_app) {
    if (apply_hotkey(*test_app.app, "Ctrl+Alt+F9", std::nullopt)) {
        std::printf("accelerator: Ctrl+Alt+F9 could not be registered\n");
        return;
    }
    HWND service = FindWindowExW(HWND_MESSAGE, nullptr, L"TessarinHotKeyWindow", nullptr);
    const std::uint32_t id = parse_accelerator("Ctrl+Alt+F9")->hotkey_id;
    // As the launcher's: covering the monitor, and hidden by the window's own hide, after which
    // Wine lets the window's drawing surface go and the next showing makes a new one.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(test_app.window, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    std::vector<double> pressed;
    std::vector<double> bare;
    for (int i = 0; i < rounds; ++i) {
        (void)test_app.main->hide();
        pump_for(2);
        double start = now_us();
        SendMessageW(service, WM_HOTKEY, id, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_F9));
        pressed.push_back(now_us() - start);

        ShowWindow(test_app.window, SW_HIDE);
        pump_for(2);
        start = now_us();
        ShowWindow(test_app.window, SW_SHOW);
        SetForegroundWindow(test_app.window);
        SetFocus(test_app.window);
        bare.push_back(now_us() - start);
    }
    ShowWindow(test_app.window, SW_HIDE);
    const double press = median(pressed);
    const double plain = median(bare);
    std::printf("accelerator press to shown: median %.1f us; bare show and focus: %.1f us; "
                "ratio %.2f (goal 1.5)\n",
                press, plain, press / plain);
}

} // namespace

int main() {
    HotkeyTestApp& test_app = hotkey_test_app();
    bench_raw_input(test_app);
    bench_accelerator(test_app);
    return 0;
}
