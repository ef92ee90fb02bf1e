/*
 * Implements the application object as a thin front over `AppCore`, which holds the windows, trays
 * and run time. Lookups read the core's maps directly and so belong on the event-loop thread,
 * while emitting and exiting hand their work over to that thread.
 */
#include "shell/app.hpp"

#include "shell/app_core.hpp"
#include "shell/page_host.hpp"
#include "shell/window_record.hpp"

App::App(AppManifest manifest) : core_(std::make_unique<AppCore>()) {
    core_->manifest = std::move(manifest);
}

// Defined here because destroying the `unique_ptr` needs the complete `AppCore`, which the header
// only declares.
App::~App() = default;

const AppManifest& App::manifest() const {
    return core_->manifest;
}

WebviewWindow* App::webview_window(std::string_view label) {
    auto found = core_->windows.find(label);
    return found == core_->windows.end() ? nullptr : found->second->window.get();
}

std::optional<TrayIcon> App::tray_by_id(std::string_view id) {
    auto found = core_->trays.find(id);
    if (found == core_->trays.end())
        return std::nullopt;
    return found->second;
}

const std::optional<RgbaImage>& App::default_window_icon() const {
    return core_->manifest.default_window_icon;
}

AsyncRuntime& App::async_runtime() {
    return core_->runtime;
}

void App::emit(std::string_view event, std::string payload_json) {
    AppCore& core = *core_;
    // The closure owns its event name and payload, as it may run after the caller's strings are
    // gone.
    auto send = [&core, event = std::string(event), payload = std::move(payload_json)] {
        for (const auto& [label, record] : core.windows)
            if (record->page)
                record->page->emit(event, payload);
    };
    if (GetCurrentThreadId() == core.loop_thread)
        send();
    else
        post_to_loop(core, std::move(send));
}

void App::exit(int code) {
    AppCore& core = *core_;
    core.exit_code = code;
    // `PostQuitMessage` addresses the calling thread's queue, so it has to run on the loop thread
    // to end the loop.
    post_to_loop(core, [code] { PostQuitMessage(code); });
}
