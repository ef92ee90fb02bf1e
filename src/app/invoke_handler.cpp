/*
 * Routes a page command by name to the code that answers it. invoke_handler looks the name up,
 * checks for a calling window where the entry needs one, then takes one of two paths: run_sync
 * returns an Answer that is sent at once, while start_async moves the call into a spawned command.
 * Sync commands with arguments pass them through with_args, which turns a rejection into an error
 * answer.
 */
#include "app/invoke_handler.hpp"

#include <utility>

#include "app/apply_hotkey.hpp"
#include "app/async_commands.hpp"
#include "app/main_window.hpp"
#include "app/page_lifecycle.hpp"
#include "app/raw_input.hpp"
#include "app/startup_enabled.hpp"
#include "app/windows_language.hpp"
#include "core/command_args.hpp"
#include "core/command_table.hpp"
#include "shell/app.hpp"
#include "shell/command_call.hpp"

namespace {

// The framework's own text for a call that did not come from a web-view window.
constexpr const char* NOT_A_WEBVIEW_WINDOW = "the calling window is not a web-view window";

// Runs `body` with the arguments read, or answers the rejection without running it.
template <typename Args, typename Body>
Answer with_args(ArgRead<Args> read, Body&& body) {
    if (auto* rejected = std::get_if<Rejection>(&read)) {
        return answer_error(std::move(rejected->text));
    }
    return std::forward<Body>(body)(std::get<Args>(read));
}

// The commands whose context is the calling window run only with one (see `invoke_handler`).
Answer run_sync(App& app, CommandId id, CommandCall& call) {
    const nlohmann::json& arguments = call.arguments;
    const bool bytes = call.bytes_payload;
    // There is no default label, so a compiler can warn when a new CommandId is left out.
    switch (id) {
    case CommandId::ready:
        return with_args(read_ready_args(arguments, bytes),
                         [&](const ReadyArgs& args) { return ready(app, *call.window, args); });
    case CommandId::launch:
        return with_args(read_launch_args(arguments, bytes),
                         [&](const LaunchArgs& args) { return launch(app, *call.window, args); });
    case CommandId::dismiss:
        // Like ready and launch, this dereferences call.window, so its table entry must ask for
        // the calling window.
        return dismiss(*call.window);
    case CommandId::recording:
        return with_args(read_recording_args(arguments, bytes),
                         [](const RecordingArgs& args) { return recording(args); });
    case CommandId::update_tray:
        return with_args(read_update_tray_args(arguments, bytes),
                         [&](const UpdateTrayArgs& args) { return update_tray(app, args); });
    case CommandId::reset_layout:
        return with_args(read_reset_layout_args(arguments, bytes),
                         [&](const ResetLayoutArgs& args) { return reset_layout(app, args); });
    case CommandId::apply_settings:
        return with_args(read_apply_settings_args(arguments, bytes),
                         [&](const ApplySettingsArgs& args) { return apply_settings(app, args); });
    case CommandId::startup_enabled:
        return startup_enabled();
    case CommandId::windows_language:
        return windows_language();
    // These ids belong to start_async; reaching them here gives the not-found answer.
    case CommandId::icon:
    case CommandId::defaults:
    case CommandId::open_windows:
    case CommandId::running_programs:
        break;
    }
    return answer_error(command_not_found_text(call.command));
}

// Takes the call by value because the answer may come after invoke_handler has returned. The
// default path spawns nothing, so it replies here; otherwise the page would get no answer.
void start_async(App& app, CommandId id, CommandCall call) {
    switch (id) {
    case CommandId::icon:
        spawn_icon_command(app, std::move(call));
        return;
    case CommandId::defaults:
        spawn_defaults_command(app, std::move(call));
        return;
    case CommandId::open_windows:
        spawn_open_windows_command(app, std::move(call));
        return;
    case CommandId::running_programs:
        spawn_running_programs_command(app, std::move(call));
        return;
    default:
        call.reply(answer_error(command_not_found_text(call.command)));
    }
}

} // namespace

bool invoke_handler(App& app, CommandCall& call) {
    const CommandEntry* entry = find_command(call.command);
    if (entry == nullptr) {
        return false;
    }
    // Comes before either path, so a missing window is reported even when the arguments are bad
    // too.
    if (entry->context == CommandContext::calling_window && call.window == nullptr) {
        call.reply(answer_error(NOT_A_WEBVIEW_WINDOW));
        return true;
    }
    if (entry->runs == CommandRuns::async) {
        // From here the caller's `call` is moved from, and replying is up to the started command.
        start_async(app, entry->id, std::move(call));
        return true;
    }
    call.reply(run_sync(app, entry->id, call));
    return true;
}
