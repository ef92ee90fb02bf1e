/*
 * Switches the hot key as one transaction: the new accelerator and tap are put in force first, the
 * startup entry follows, and the old accelerator is released last. A failure on the way undoes the
 * earlier steps and returns an error text. The accelerator in `HotKeyState` stays locked from the
 * comparison to the commit, so two calls cannot interleave there.
 */
#include "app/apply_hotkey.hpp"

#include <utility>

#include "app/data_folder.hpp"
#include "app/hotkey_state.hpp"
#include "app/main_window.hpp"
#include "app/raw_input.hpp"
#include "core/command_args.hpp"
#include "core/hotkey_text.hpp"
#include "shell/app.hpp"
#include "shell/webview_window.hpp"
#include "win/startup_entry.hpp"

namespace {

// Undoes the accelerator that this application registered, when it did.
void release_new_accelerator(GlobalHotKeyService& service,
                             const std::optional<Accelerator>& registered) {
    // Empty also when the requested accelerator was already in force, so an undo does not remove a
    // registration that existed before the call.
    if (registered)
        unregister_accelerator(service, *registered);
}

} // namespace

std::optional<std::string> apply_hotkey(App& app, std::string_view text,
                                        std::optional<bool> startup) {
    const auto spec = parse_hotkey_spec(text);
    if (!spec)
        return "@invalidKey";
    // Exactly one of the two gets a value. The empty one matters too: it clears the other kind of
    // hot key further down.
    std::optional<Accelerator> next_accelerator;
    std::optional<TapSpec> next_tap;
    if (const auto* accelerator = std::get_if<Accelerator>(&*spec))
        next_accelerator = *accelerator;
    else
        next_tap = std::get<TapSpec>(*spec);

    WebviewWindow* main_window = app.webview_window("main");
    if (!main_window)
        return "@closed";
    const auto window = main_window->native_handle();
    if (!window)
        return window.error();

    auto stored = app.state<HotKeyState>().accelerator.lock();
    if (!stored.usable())
        return "@unavailable";

    const std::optional<Accelerator>& current = *stored;
    // Going from an accelerator to a tap makes this true with nothing new to register; the commit
    // then just releases the old one. Reapplying the same accelerator makes it false.
    const bool commit = current != next_accelerator;
    GlobalHotKeyService& service = global_hotkey_service(app);
    std::optional<Accelerator> registered;
    if (next_accelerator && current != next_accelerator) {
        const bool granted =
            register_accelerator(service, *next_accelerator,
                                 [&app](const Accelerator& accelerator, HotKeyEventState state) {
                                     // The handler keeps a reference to `app`, so the application
                                     // must outlive the registration.
                                     on_hotkey_event(app, accelerator, state);
                                 });
        if (!granted)
            return "@keyBusy";
        registered = next_accelerator;
    }

    // This also runs with no tap, when an accelerator was chosen. The answer carries the previous
    // tap, which is needed if the startup step fails.
    const auto tap = register_tap_hotkey(window.value(), next_tap);
    if (const auto* error = std::get_if<std::string>(&tap)) {
        release_new_accelerator(service, registered);
        return *error;
    }
    const std::optional<TapSpec> previous_tap = std::get<std::optional<TapSpec>>(tap);

    // A portable run leaves the startup entry alone, even when a choice was given.
    if (startup && !PORTABLE_DATA_DIR.get()) {
        if (auto error = set_startup_entry(*startup)) {
            const auto restored = register_tap_hotkey(window.value(), previous_tap);
            // If restoring the tap fails as well, that error replaces the startup error.
            if (const auto* restore_error = std::get_if<std::string>(&restored))
                error = *restore_error;
            release_new_accelerator(service, registered);
            return error;
        }
    }

    if (commit) {
        // The exchange stores the new value and yields the old one, which stayed registered until
        // now so that an earlier failure left it working.
        if (const std::optional<Accelerator> old = std::exchange(*stored, next_accelerator))
            unregister_accelerator(service, *old);
    }
    return std::nullopt;
}

void on_hotkey_event(App& app, const Accelerator&, HotKeyEventState state) {
    // Releases are ignored, so one press and release toggles once.
    if (state == HotKeyEventState::pressed && !RECORDING.load(std::memory_order_relaxed))
        toggle_main_window(app);
}

Answer apply_settings(App& app, const ApplySettingsArgs& args) {
    if (auto error = apply_hotkey(app, args.hotkey, args.startup))
        return answer_error(std::move(*error));
    return answer_null();
}
