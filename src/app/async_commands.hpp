#pragma once

class App;
struct CommandCall;

// The starters of the four slow commands. Each creates a task on the application's async run
// time that owns the call, reads its arguments on a worker, hands one job to the blocking pool
// and answers the call exactly once. They return at once and never block the caller.
void spawn_icon_command(App& app, CommandCall call);
void spawn_defaults_command(App& app, CommandCall call);
void spawn_open_windows_command(App& app, CommandCall call);
void spawn_running_programs_command(App& app, CommandCall call);
