#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "core/broken_invariant.hpp"
#include "shell/app_manifest.hpp"
#include "shell/async_runtime.hpp"
#include "shell/rgba_image.hpp"
#include "shell/tray.hpp"

class WebviewWindow;
struct AppCore;

// One address per type, the key of its managed state. (type_index is no use as a key with
// MinGW: its ordering mixes name and address comparisons.)
template <class T>
const void* state_key() {
    static const char key = 0;
    return &key;
}

// The running application: its manifest, managed state, windows, tray icons, async run time and
// the page's event stream. It exists from the build of the application to the end of the
// process. Window, menu and tray operations belong to the event-loop thread; `state`, `emit`,
// `exit` and the run time may be used from any thread.
class App {
  public:
    explicit App(AppManifest manifest);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppManifest& manifest() const;

    // Managed state: one value per type, made once and found by type from then on. Answers
    // false, and leaves the first value in place, when the type is already managed.
    template <class T, class... Args>
    bool manage(Args&&... args) {
        std::lock_guard lock(state_mutex_);
        auto [slot, inserted] = state_.try_emplace(state_key<T>());
        if (inserted)
            slot->second = std::make_shared<T>(std::forward<Args>(args)...);
        return inserted;
    }

    template <class T>
    T* try_state() {
        std::lock_guard lock(state_mutex_);
        auto slot = state_.find(state_key<T>());
        return slot == state_.end() ? nullptr : static_cast<T*>(slot->second.get());
    }

    // The managed value of type T; its absence is a broken invariant that ends the process.
    template <class T>
    T& state() {
        if (T* value = try_state<T>())
            return *value;
        broken_invariant(std::string("state not managed: ") + typeid(T).name());
    }

    // The web-view window with this label, or none.
    WebviewWindow* webview_window(std::string_view label);

    // The tray icon registered under this id, or none.
    std::optional<TrayIcon> tray_by_id(std::string_view id);

    // The application's default window icon, or none.
    const std::optional<RgbaImage>& default_window_icon() const;

    AsyncRuntime& async_runtime();

    // Sends an event with a JSON payload to every listener of every page of the application;
    // from a thread other than the event loop's, once the loop has taken it up.
    void emit(std::string_view event, std::string payload_json);

    // Ends the event loop; the process then ends with `code` once the pages have closed.
    void exit(int code);

    AppCore& core() { return *core_; }

  private:
    std::mutex state_mutex_;
    std::map<const void*, std::shared_ptr<void>> state_;
    std::unique_ptr<AppCore> core_;
};
