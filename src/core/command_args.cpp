/*
 * Turns the JSON arguments of a page command into a typed record, or into a rejection. The public
 * readers share one path: each passes its command name and a lambda to read_command_args, which
 * builds the source, a fresh record and a rejection slot. The lambda joins its take_arg calls with
 * `&&`, so reading goes left to right and ends at the first failure. That order therefore decides
 * which error is answered, and a record is returned only when the whole chain succeeded.
 */
#include "core/command_args.hpp"

namespace {

// Reads one command's arguments into a fresh record: `read_fields` takes them in order with
// take_arg and stops at the first rejection, which then answers the call.
template <typename T, typename ReadFields>
ArgRead<T> read_command_args(std::string_view command, const nlohmann::json& arguments,
                             bool bytes_payload, ReadFields read_fields) {
    const ArgSource source{command, arguments, bytes_payload};
    // A rejected call may leave this half filled, but then it is dropped. The bool fields of the
    // records have initializers, so none starts indeterminate.
    T args;
    std::optional<Rejection> rejection;
    if (read_fields(source, args, rejection)) {
        return args;
    }
    // Valid only if take_arg fills `rejection` whenever it answers false; a `read_fields` that
    // returned false by itself would dereference an empty optional.
    return std::move(*rejection);
}

} // namespace

ArgRead<IconArgs> read_icon_args(const nlohmann::json& arguments, bool bytes_payload) {
    // The record type cannot be deduced from the parameters, so each caller names it. The command
    // string is spelled as in COMMAND_TABLE, and nothing at compile time ties the two.
    return read_command_args<IconArgs>(
        "icon", arguments, bytes_payload,
        [](const ArgSource& source, IconArgs& args, std::optional<Rejection>& rejection) {
            return take_arg(read_string_arg(source, "path"), args.path, rejection);
        });
}

ArgRead<ReadyArgs> read_ready_args(const nlohmann::json& arguments, bool bytes_payload) {
    return read_command_args<ReadyArgs>(
        "ready", arguments, bytes_payload,
        [](const ArgSource& source, ReadyArgs& args, std::optional<Rejection>& rejection) {
            // imported_counts_arg gets the source alone, without a key, unlike the calls around
            // it.
            return take_arg(read_string_arg(source, "hotkey"), args.hotkey, rejection) &&
                   take_arg(imported_counts_arg(source), args.imported, rejection) &&
                   take_arg(read_bool_arg(source, "firstRun"), args.first_run, rejection);
        });
}

ArgRead<LaunchArgs> read_launch_args(const nlohmann::json& arguments, bool bytes_payload) {
    return read_command_args<LaunchArgs>(
        "launch", arguments, bytes_payload,
        [](const ArgSource& source, LaunchArgs& args, std::optional<Rejection>& rejection) {
            // If both `path` and `reuse` are unreadable, the first take_arg answers false, `&&`
            // skips the rest and the rejection is about `path`.
            return take_arg(read_string_arg(source, "path"), args.path, rejection) &&
                   take_arg(read_bool_arg(source, "reuse"), args.reuse, rejection) &&
                   take_arg(read_optional_string_arg(source, "selected"), args.selected,
                            rejection) &&
                   take_arg(read_bool_arg(source, "newWindow"), args.new_window, rejection);
        });
}

ArgRead<RecordingArgs> read_recording_args(const nlohmann::json& arguments, bool bytes_payload) {
    return read_command_args<RecordingArgs>(
        "recording", arguments, bytes_payload,
        [](const ArgSource& source, RecordingArgs& args, std::optional<Rejection>& rejection) {
            return take_arg(read_bool_arg(source, "enabled"), args.enabled, rejection);
        });
}

ArgRead<UpdateTrayArgs> read_update_tray_args(const nlohmann::json& arguments, bool bytes_payload) {
    return read_command_args<UpdateTrayArgs>(
        "update_tray", arguments, bytes_payload,
        [](const ArgSource& source, UpdateTrayArgs& args, std::optional<Rejection>& rejection) {
            return take_arg(read_string_arg(source, "show"), args.show, rejection) &&
                   take_arg(read_string_arg(source, "quit"), args.quit, rejection) &&
                   take_arg(read_string_arg(source, "tooltip"), args.tooltip, rejection);
        });
}

ArgRead<ResetLayoutArgs> read_reset_layout_args(const nlohmann::json& arguments,
                                                bool bytes_payload) {
    return read_command_args<ResetLayoutArgs>(
        "reset_layout", arguments, bytes_payload,
        [](const ArgSource& source, ResetLayoutArgs& args, std::optional<Rejection>& rejection) {
            // The optional field keeps "no value" apart from an empty string.
            return take_arg(read_optional_string_arg(source, "saved"), args.saved, rejection);
        });
}

ArgRead<OpenWindowsArgs> read_open_windows_args(const nlohmann::json& arguments,
                                                bool bytes_payload) {
    return read_command_args<OpenWindowsArgs>(
        "open_windows", arguments, bytes_payload,
        [](const ArgSource& source, OpenWindowsArgs& args, std::optional<Rejection>& rejection) {
            return take_arg(read_string_list_arg(source, "paths"), args.paths, rejection);
        });
}

ArgRead<ApplySettingsArgs> read_apply_settings_args(const nlohmann::json& arguments,
                                                    bool bytes_payload) {
    return read_command_args<ApplySettingsArgs>(
        "apply_settings", arguments, bytes_payload,
        [](const ArgSource& source, ApplySettingsArgs& args, std::optional<Rejection>& rejection) {
            // `startup` has three states, so a caller can tell "no value" from a plain false.
            return take_arg(read_string_arg(source, "hotkey"), args.hotkey, rejection) &&
                   take_arg(read_optional_bool_arg(source, "startup"), args.startup, rejection);
        });
}
