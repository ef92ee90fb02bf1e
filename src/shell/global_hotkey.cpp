/*
 * Registers system-wide hot keys on a hidden message-only window and reports both press and
 * release to a handler. A WM_HOTKEY message reaches the service through the pointer stored in the
 * window; the press is reported on that thread, then a single worker polls the key until it is up
 * and reports the release. The mutex guards the registrations, the held key and the two flags, and
 * is let go while handlers run. Creation, registration and destruction belong on the thread that
 * owns the window.
 */
#include "shell/global_hotkey.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <windows.h>

#include "core/broken_invariant.hpp"
#include "core/worker_pool.hpp"
#include "shell/app.hpp"
#include "shell/hotkey_virtual_keys.hpp"
#include "shell/thread_stack.hpp"

// Managed state holding the service. Named outside an anonymous namespace: the managed-state
// table orders types by name, and MinGW's type_info ordering mixes up internal-linkage names.
struct GlobalHotKeyServiceSlot {
    GlobalHotKeyServicePtr service;
};

namespace {

constexpr wchar_t window_class_name[] = L"TessarinHotKeyWindow";
constexpr DWORD release_poll_ms = 10;
// The thread that watches a held key ends this long after its key went up.
constexpr auto watcher_idle_time = std::chrono::seconds(3);

struct Registration {
    Accelerator accelerator;
    HotKeyHandler handler;
};

// The key of the last press, watched until it goes up.
struct HeldKey {
    std::uint32_t hotkey_id = 0;
    UINT virtual_key = 0;
};

void call_handler(const Registration& registration, HotKeyEventState state) {
    try {
        registration.handler(registration.accelerator, state);
    } catch (...) {
        broken_invariant("hot key handler: " + current_exception_text());
    }
}

} // namespace

class GlobalHotKeyService {
  public:
    explicit GlobalHotKeyService(HWND window) : window_(window) {}
    GlobalHotKeyService(const GlobalHotKeyService&) = delete;
    GlobalHotKeyService& operator=(const GlobalHotKeyService&) = delete;

    // The order matters: the watcher is stopped and joined first, so the registrations can then be
    // walked without the lock. The window's pointer is cleared before the window is destroyed, so
    // a late message finds null instead of a dying service.
    ~GlobalHotKeyService() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watcher_.join();
        for (const auto& [id, registration] : registrations_)
            UnregisterHotKey(window_, static_cast<int>(id));
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }

    bool add(const Accelerator& accelerator, HotKeyHandler handler) {
        {
            std::lock_guard lock(mutex_);
            if (registrations_.contains(accelerator.hotkey_id))
                return false;
        }
        // No-repeat keeps a key that is held down from producing more presses through auto-repeat.
        const UINT flags = hotkey_modifier_flags(accelerator.modifiers) | MOD_NOREPEAT;
        if (!RegisterHotKey(window_, static_cast<int>(accelerator.hotkey_id), flags,
                            virtual_key_of(accelerator.key_code))) {
            return false;
        }
        // The lock was not held during the system call. A press cannot be handled before the entry
        // exists, since this same thread dispatches the window's messages.
        std::lock_guard lock(mutex_);
        registrations_[accelerator.hotkey_id] = Registration{accelerator, std::move(handler)};
        return true;
    }

    void remove(const Accelerator& accelerator) {
        std::lock_guard lock(mutex_);
        // A press already queued when its key is removed finds no entry in on_press and is
        // dropped.
        if (registrations_.erase(accelerator.hotkey_id) != 0)
            UnregisterHotKey(window_, static_cast<int>(accelerator.hotkey_id));
    }

    void on_press(std::uint32_t hotkey_id) {
        // A copy, so the press handler runs without the lock and may itself add or remove
        // accelerators; the mutex is not recursive.
        std::optional<Registration> registration;
        bool start_watch = false;
        {
            std::lock_guard lock(mutex_);
            const auto found = registrations_.find(hotkey_id);
            if (found == registrations_.end())
                return;
            registration = found->second;
            held_ = HeldKey{hotkey_id, virtual_key_of(found->second.accelerator.key_code)};
            // Read and set under the lock, so just one watch runs at a time; a running one picks
            // up the new held key by itself.
            start_watch = !watching_;
            watching_ = true;
        }
        // The press is reported before the watch starts, so that its release, which the watcher
        // may see at once, never reaches the handler first.
        call_handler(*registration, HotKeyEventState::pressed);
        if (start_watch)
            watcher_.post([this] { watch_releases(); });
    }

  private:
    // Reports the release of the last pressed accelerator's key, from the watcher's thread: the
    // system reports only presses. Runs while a key is held; a press meanwhile is watched next.
    void watch_releases() {
        std::unique_lock lock(mutex_);
        while (!stopping_ && held_) {
            const HeldKey held = *held_;
            lock.unlock();
            // The high bit is set while the key is down.
            while ((GetAsyncKeyState(static_cast<int>(held.virtual_key)) & 0x8000) != 0) {
                lock.lock();
                // True only when the service is stopping; a plain timeout gives false and the key
                // is polled again.
                if (wake_.wait_for(lock, std::chrono::milliseconds(release_poll_ms),
                                   [this] { return stopping_; })) {
                    watching_ = false;
                    return;
                }
                lock.unlock();
            }
            lock.lock();
            // A different accelerator pressed meanwhile must stay: if B is pressed while A is
            // held, held_ is already B, so it survives A's release and the loop watches B next.
            if (held_ && held_->hotkey_id == held.hotkey_id)
                held_.reset();
            // Looked up again because the accelerator may have been removed while its key was
            // down; then no release is reported.
            const auto found = registrations_.find(held.hotkey_id);
            if (found == registrations_.end())
                continue;
            const Registration registration = found->second;
            lock.unlock();
            call_handler(registration, HotKeyEventState::released);
            lock.lock();
        }
        // Cleared under the same lock that saw no held key, so a press arriving afterwards starts
        // a new watch.
        watching_ = false;
    }

    HWND window_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint32_t, Registration> registrations_;
    std::optional<HeldKey> held_;
    bool stopping_ = false;
    bool watching_ = false;
    WorkerPool watcher_{1, watcher_idle_time, release_unused_stack};
};

namespace {

LRESULT CALLBACK hotkey_service_window_proc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
    if (message == WM_HOTKEY) {
        // Null until creation stores the pointer, and again during destruction.
        auto* service =
            reinterpret_cast<GlobalHotKeyService*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (service)
            service->on_press(static_cast<std::uint32_t>(wparam));
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool ensure_window_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = hotkey_service_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = window_class_name;
    // A class left registered by an earlier service is reused.
    return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

void GlobalHotKeyServiceDeleter::operator()(GlobalHotKeyService* service) const {
    delete service;
}

Result<GlobalHotKeyServicePtr> create_global_hotkey_service() {
    if (!ensure_window_class())
        return Error{"failed to register the hot key window class (os error " +
                     std::to_string(GetLastError()) + ")"};
    HWND window = CreateWindowExW(0, window_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return Error{"failed to create the hot key window (os error " +
                     std::to_string(GetLastError()) + ")"};
    // From here the service owns the window. Its heap address stays the same when the smart
    // pointer moves, so the stored pointer remains valid.
    GlobalHotKeyServicePtr service(new GlobalHotKeyService(window));
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(service.get()));
    return service;
}

bool register_accelerator(GlobalHotKeyService& service, const Accelerator& accelerator,
                          HotKeyHandler handler) {
    return service.add(accelerator, std::move(handler));
}

void unregister_accelerator(GlobalHotKeyService& service, const Accelerator& accelerator) {
    service.remove(accelerator);
}

Plugin global_hotkey_plugin() {
    Plugin plugin;
    plugin.name = "global-hotkey";
    plugin.init = [](App& app) -> Status {
        auto created = create_global_hotkey_service();
        if (!created)
            return Error{created.error()};
        app.manage<GlobalHotKeyServiceSlot>(GlobalHotKeyServiceSlot{std::move(created.value())});
        return success();
    };
    return plugin;
}

GlobalHotKeyService& global_hotkey_service(App& app) {
    return *app.state<GlobalHotKeyServiceSlot>().service;
}
