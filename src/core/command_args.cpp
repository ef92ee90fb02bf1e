#include "core/command_args.hpp"

namespace {

template <typename T>
ArgRead<T> finish(bool read, T&& args, std::optional<Rejection>& rejection) {
    if (read) {
        return std::move(args);
    }
    return std::move(*rejection);
}

} // namespace

ArgRead<IconArgs> read_icon_args(const nlohmann::json& arguments, bool bytes_payload) {
    const ArgSource source{"icon", arguments, bytes_payload};
    IconArgs args;
    std::optional<Rejection> rejection;
    const bool read = take_arg(read_string_arg(source, "path"), args.path, rejection);
    return finish(read, std::move(args), rejection);
}

ArgRead<ReadyArgs> read_ready_args(const nlohmann::json& arguments, bool bytes_payload) {
    const ArgSource source{"ready", arguments, bytes_payload};
    ReadyArgs args;
    std::optional<Rejection> rejection;
    const bool read = take_arg(read_string_arg(source, "hotkey"), args.hotkey, rejection) &&
                      take_arg(imported_counts_arg(source), args.imported, rejection) &&
                      take_arg(read_bool_arg(source, "firstRun"), args.first_run, rejection);
    return finish(read, std::move(args), rejection);
}

ArgRead<LaunchArgs> read_launch_args(const nlohmann::json& arguments, bool bytes_payload) {
    const ArgSource source{"launch", arguments, bytes_payload};
    LaunchArgs args;
    std::optional<Rejection> rejection;
    const bool read =
        take_arg(read_string_arg(source, "path"), args.path, rejection) &&
        take_arg(read_bool_arg(source, "reuse"), args.reuse, rejection) &&
        take_arg(read_optional_string_arg(source, "selected"), args.selected, rejection) &&
        take_arg(read_bool_arg(source, "newWindow"), args.new_window, rejection);
    return finish(read, std::move(args), rejection);
}

ArgRead<RecordingArgs> read_recording_args(const nlohmann::json& arguments, bool bytes_payload) {
    const ArgSource source{"recording", arguments, bytes_payload};
    RecordingArgs args;
    std::optional<Rejection> rejection;
    const bool read = take_arg(read_bool_arg(source, "enabled"), args.enabled, rejection);
    return finish(read, std::move(args), rejection);
}

ArgRead<UpdateTrayArgs> read_update_tray_args(const nlohmann::json& arguments, bool bytes_payload) {
    const ArgSource source{"update_tray", arguments, bytes_payload};
    UpdateTrayArgs args;
    std::optional<Rejection> rejection;
    const bool read = take_arg(read_string_arg(source, "show"), args.show, rejection) &&
                      take_arg(read_string_arg(source, "quit"), args.quit, rejection) &&
                      take_arg(read_string_arg(source, "tooltip"), args.tooltip, rejection);
    return finish(read, std::move(args), rejection);
}

ArgRead<ResetLayoutArgs> read_reset_layout_args(const nlohmann::json& arguments,
                                                bool bytes_payload) {
    const ArgSource source{"reset_layout", arguments, bytes_payload};
    ResetLayoutArgs args;
    std::optional<Rejection> rejection;
    const bool read = take_arg(read_optional_string_arg(source, "saved"), args.saved, rejection);
    return finish(read, std::move(args), rejection);
}

ArgRead<OpenWindowsArgs> read_open_windows_args(const nlohmann::json& arguments,
                                                bool bytes_payload) {
    const ArgSource source{"open_windows", arguments, bytes_payload};
    OpenWindowsArgs args;
    std::optional<Rejection> rejection;
    const bool read = take_arg(read_string_list_arg(source, "paths"), args.paths, rejection);
    return finish(read, std::move(args), rejection);
}

ArgRead<ApplySettingsArgs> read_apply_settings_args(const nlohmann::json& arguments,
                                                    bool bytes_payload) {
    const ArgSource source{"apply_settings", arguments, bytes_payload};
    ApplySettingsArgs args;
    std::optional<Rejection> rejection;
    const bool read = take_arg(read_string_arg(source, "hotkey"), args.hotkey, rejection) &&
                      take_arg(read_optional_bool_arg(source, "startup"), args.startup, rejection);
    return finish(read, std::move(args), rejection);
}
