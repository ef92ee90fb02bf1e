#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/async_command_task.hpp"
#include "core/command_args.hpp"
#include "core/suggestion.hpp"

class App;

// The starters of the four slow commands. Each creates a task on the application's async run
// time that owns the call, reads its arguments on a worker, hands one job to the blocking pool
// and answers the call exactly once. They return at once and never block the caller.
void spawn_icon_command(App& app, CommandCall call);
void spawn_defaults_command(App& app, CommandCall call);
void spawn_open_windows_command(App& app, CommandCall call);
void spawn_running_programs_command(App& app, CommandCall call);

// What each of them runs. `icon` answers a PNG data URL or null, and null when its job faults;
// the others answer their JSON text, or the run time's failed-job text when the job faults.
AsyncCommand<IconArgs, std::optional<std::string>> icon_command();
AsyncCommand<std::monostate, std::vector<Suggestion>> defaults_command();
AsyncCommand<OpenWindowsArgs, nlohmann::json> open_windows_command();
AsyncCommand<std::monostate, nlohmann::json> running_programs_command();
