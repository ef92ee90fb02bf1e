#pragma once

#include <array>
#include <string>
#include <string_view>

// The 13 commands that the page calls by name.

enum class CommandId {
    icon,
    ready,
    launch,
    dismiss,
    defaults,
    recording,
    update_tray,
    reset_layout,
    open_windows,
    apply_settings,
    startup_enabled,
    windows_language,
    running_programs,
};

// Taken from the call itself, never from the argument object. A command of the calling window is
// refused when the call came from no web-view window.
enum class CommandContext { none, calling_window, application };

// Sync commands run on the event-loop thread; async ones as a task of the async run time.
enum class CommandRuns { sync, async };

struct CommandEntry {
    std::string_view name;
    CommandId id;
    CommandContext context;
    CommandRuns runs;
};

inline constexpr std::array<CommandEntry, 13> COMMAND_TABLE = {{
    {"icon", CommandId::icon, CommandContext::none, CommandRuns::async},
    {"ready", CommandId::ready, CommandContext::calling_window, CommandRuns::sync},
    {"launch", CommandId::launch, CommandContext::calling_window, CommandRuns::sync},
    {"dismiss", CommandId::dismiss, CommandContext::calling_window, CommandRuns::sync},
    {"defaults", CommandId::defaults, CommandContext::none, CommandRuns::async},
    {"recording", CommandId::recording, CommandContext::none, CommandRuns::sync},
    {"update_tray", CommandId::update_tray, CommandContext::application, CommandRuns::sync},
    {"reset_layout", CommandId::reset_layout, CommandContext::application, CommandRuns::sync},
    {"open_windows", CommandId::open_windows, CommandContext::none, CommandRuns::async},
    {"apply_settings", CommandId::apply_settings, CommandContext::application, CommandRuns::sync},
    {"startup_enabled", CommandId::startup_enabled, CommandContext::none, CommandRuns::sync},
    {"windows_language", CommandId::windows_language, CommandContext::none, CommandRuns::sync},
    {"running_programs", CommandId::running_programs, CommandContext::none, CommandRuns::async},
}};

// The entry whose name equals `name` byte for byte, or null.
const CommandEntry* find_command(std::string_view name);

// "Command {} not found", the answer to a name that no command has.
std::string command_not_found_text(std::string_view name);
