/*
 * Defines four slow commands as records of steps and starts each on the application's run time.
 * Data flows from the call through the reader into the job, and from the job's result into the
 * answer step; a fault in the job goes to the fault step instead. The starters differ just in the
 * record they pass on.
 */
#include "app/async_commands.hpp"

#include "core/tuple_list_json.hpp"
#include "shell/app.hpp"
#include "win/file_icon.hpp"
#include "win/open_windows.hpp"
#include "win/running_programs.hpp"
#include "win/suggestions.hpp"

namespace {

// The call is not looked at, so whatever arguments it carries are accepted and the job always
// starts.
ArgRead<std::monostate> no_arguments(const CommandCall&) {
    return std::monostate{};
}

// Passes the run time's failure text to the page as an error answer.
Answer failed_job(const std::string& failure) {
    return answer_error(failure);
}

} // namespace

AsyncCommand<IconArgs, std::optional<std::string>> icon_command() {
    return {
        [](const CommandCall& call) { return read_icon_args(call.arguments, call.bytes_payload); },
        [](IconArgs args) { return file_icon_data_url(args.path); },
        [](std::optional<std::string> url) {
            // No URL becomes null, so the page cannot tell a missing icon from a faulted job.
            return url ? answer_value(nlohmann::json(std::move(*url))) : answer_null();
        },
        // A fault reads as a file without an icon.
        [](const std::string&) { return answer_null(); },
    };
}

AsyncCommand<std::monostate, std::vector<Suggestion>> defaults_command() {
    return {
        no_arguments,
        [](std::monostate) { return collect_suggestions(); },
        [](std::vector<Suggestion> list) {
            // The list is written straight to JSON text, so the answer is put together here, with
            // true marking success, instead of going through `answer_value` with a json value.
            return Answer{true, write_tuple_list_json(list)};
        },
        failed_job,
    };
}

AsyncCommand<OpenWindowsArgs, nlohmann::json> open_windows_command() {
    return {
        [](const CommandCall& call) {
            return read_open_windows_args(call.arguments, call.bytes_payload);
        },
        [](OpenWindowsArgs args) {
            // The conversion to JSON belongs to the job, so it runs on the blocking pool together
            // with the window search. The job owns `args`, which is why the paths can be moved
            // out.
            return open_window_map_to_json(windows_of_targets(std::move(args.paths)));
        },
        [](nlohmann::json map) { return answer_value(map); },
        failed_job,
    };
}

AsyncCommand<std::monostate, nlohmann::json> running_programs_command() {
    return {
        no_arguments,
        [](std::monostate) {
            // An explicit array makes an empty program list answer `[]` and not null.
            nlohmann::json programs = nlohmann::json::array();
            for (const RunningProgram& program : list_running_programs())
                programs.push_back(running_program_to_json(program));
            return programs;
        },
        [](nlohmann::json programs) { return answer_value(programs); },
        failed_job,
    };
}

void spawn_icon_command(App& app, CommandCall call) {
    // The call moves into the task, which then owes the reply; the caller must not use it
    // afterwards.
    spawn_async_command(app.async_runtime(), std::move(call), icon_command());
}

void spawn_defaults_command(App& app, CommandCall call) {
    spawn_async_command(app.async_runtime(), std::move(call), defaults_command());
}

void spawn_open_windows_command(App& app, CommandCall call) {
    spawn_async_command(app.async_runtime(), std::move(call), open_windows_command());
}

void spawn_running_programs_command(App& app, CommandCall call) {
    spawn_async_command(app.async_runtime(), std::move(call), running_programs_command());
}
