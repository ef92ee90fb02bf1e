/*
 * Lets closures be run on the thread that owns a message-only window. Each closure is boxed on the
 * heap and its address travels in a posted message; the window procedure takes it back and runs it
 * when the loop dispatches the message. Whoever takes the message out of the queue owns the box.
 */
#include <memory>
#include <utility>

#include "core/broken_invariant.hpp"
#include "shell/app_core.hpp"
#include "shell/event_loop.hpp"
#include "shell/win_error.hpp"
#include "shell/window_class.hpp"

namespace {

constexpr UINT WM_RUN_POSTED = WM_APP + 1;
constexpr wchar_t LOOP_WINDOW_CLASS[] = L"TessarinEventLoop";

LRESULT CALLBACK loop_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_RUN_POSTED) {
        std::unique_ptr<std::function<void()>> work(
            reinterpret_cast<std::function<void()>*>(lparam));
        try {
            (*work)();
        } catch (...) {
            broken_invariant("event loop: " + current_exception_text());
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

Result<UniqueWindow> create_loop_window() {
    if (Status registered = register_window_class(LOOP_WINDOW_CLASS, loop_window_proc); !registered)
        return Error{registered.error()};
    HWND window = CreateWindowExW(0, LOOP_WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return last_error("CreateWindowExW");
    return UniqueWindow(window);
}

void post_to_loop(AppCore& core, std::function<void()> work) {
    auto boxed = std::make_unique<std::function<void()>>(std::move(work));
    // Ownership passes to the queue only if posting succeeds; otherwise the box frees the closure
    // here, unrun.
    if (PostMessageW(core.loop_window.get(), WM_RUN_POSTED, 0,
                     reinterpret_cast<LPARAM>(boxed.get())))
        boxed.release();
}

int run_message_loop() {
    MSG message;
    while (true) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(message.wParam);
        // GetMessageW returns -1 on failure, so its result cannot be used as a plain truth value.
        if (got < 0)
            return 1;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void drain_posted_work(HWND loop_window) {
    MSG message;
    // Must run while the window still exists, because destroying it discards its queued messages
    // and would leak the closures.
    while (PeekMessageW(&message, loop_window, WM_RUN_POSTED, WM_RUN_POSTED, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(message.lParam);
}
