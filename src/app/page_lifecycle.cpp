/*
 * Carries out the page's start-up, launch and layout-reset steps. ready applies the hot key before
 * it decides whether to show the window, and launch can switch to an open window before it starts
 * anything. LAYOUT_RESET_DONE is the state kept here between calls.
 */
#include "app/page_lifecycle.hpp"

#include <atomic>
#include <variant>

#include <windows.h>

#include "app/apply_hotkey.hpp"
#include "app/data_folder.hpp"
#include "app/first_run_files.hpp"
#include "app/main_window.hpp"
#include "core/command_args.hpp"
#include "core/utf16.hpp"
#include "core/windows_path.hpp"
#include "shell/webview_window.hpp"
#include "win/file_system.hpp"
#include "win/window_switch.hpp"

namespace {

std::atomic<bool> LAYOUT_RESET_DONE{false};

} // namespace

Answer ready(App& app, WebviewWindow& window, const ReadyArgs& args) {
    // apply_hotkey gives an error or none, so an empty result means applied.
    const bool applied = !apply_hotkey(app, args.hotkey, std::nullopt).has_value();
    // All three must hold: a failed hot key shows the window even for a background start, since
    // that key could not bring it up.
    const bool stay_hidden = applied && !args.first_run && background_requested();
    if (!stay_hidden)
        show_main_window(window);
    if (simulate_first_run_requested()) {
        const auto folder = simulation_files_dir();
        if (const auto* path = std::get_if<std::filesystem::path>(&folder))
            write_first_run_result(*path, applied, args.imported);
    }
    return answer_value(applied);
}

Answer launch(App&, WebviewWindow& window, const LaunchArgs& args) {
    if (args.reuse || args.selected) {
        const SwitchOutcome outcome = switch_to_target(args.path, args.selected);
        if (auto error = switch_error(outcome))
            return answer_error(std::move(*error));
        // An outcome that is neither an error nor a switch falls through to a normal start.
        if (outcome == SwitchOutcome::switched) {
            hide_main_window(window);
            return answer_null();
        }
    }
    if (!is_absolute_windows_path(args.path) || !is_existing_path(args.path))
        return answer_error("@missing");
    // Hidden before the start and shown again on failure, so a failed start does not leave the
    // window hidden.
    hide_main_window(window);
    if (auto error = start_target(args.path, args.new_window)) {
        show_main_window(window);
        return answer_error(std::move(*error));
    }
    return answer_null();
}

Answer reset_layout(App&, const ResetLayoutArgs& args) {
    // exchange sets the flag and gives its old value: false on the first call, which goes on, true
    // on later ones, which answer false. Outside a simulation the flag is not touched.
    if (!simulate_first_run_requested() || LAYOUT_RESET_DONE.exchange(true))
        return answer_value(false);
    if (!args.saved)
        return answer_value(true);
    const auto folder = simulation_files_dir();
    if (const auto* error = std::get_if<std::string>(&folder))
        return answer_error(*error);
    if (auto error = write_layout_backup(std::get<std::filesystem::path>(folder), *args.saved))
        return answer_error("@layoutError: " + *error);
    return answer_value(true);
}
