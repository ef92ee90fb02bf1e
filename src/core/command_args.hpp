#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/arg_reader.hpp"
#include "core/imported_counts.hpp"

// The arguments of each page command that has any, read in the order listed. Each reader
// answers the record or the rejection text of the first argument that cannot be read.
// `bytes_payload` is set when the call carried raw bytes instead of a JSON object.

struct IconArgs {
    std::string path;
};

struct ReadyArgs {
    std::string hotkey;
    std::optional<CountsPair> imported;
    bool first_run = false;
};

struct LaunchArgs {
    std::string path;
    bool reuse = false;
    std::optional<std::string> selected;
    bool new_window = false;
};

struct RecordingArgs {
    bool enabled = false;
};

struct UpdateTrayArgs {
    std::string show;
    std::string quit;
    std::string tooltip;
};

struct ResetLayoutArgs {
    std::optional<std::string> saved;
};

struct OpenWindowsArgs {
    std::vector<std::string> paths;
};

struct ApplySettingsArgs {
    std::string hotkey;
    std::optional<bool> startup;
};

ArgRead<IconArgs> read_icon_args(const nlohmann::json& arguments, bool bytes_payload = false);
ArgRead<ReadyArgs> read_ready_args(const nlohmann::json& arguments, bool bytes_payload = false);
ArgRead<LaunchArgs> read_launch_args(const nlohmann::json& arguments, bool bytes_payload = false);
ArgRead<RecordingArgs> read_recording_args(const nlohmann::json& arguments,
                                           bool bytes_payload = false);
ArgRead<UpdateTrayArgs> read_update_tray_args(const nlohmann::json& arguments,
                                              bool bytes_payload = false);
ArgRead<ResetLayoutArgs> read_reset_layout_args(const nlohmann::json& arguments,
                                                bool bytes_payload = false);
ArgRead<OpenWindowsArgs> read_open_windows_args(const nlohmann::json& arguments,
                                                bool bytes_payload = false);
ArgRead<ApplySettingsArgs> read_apply_settings_args(const nlohmann::json& arguments,
                                                    bool bytes_payload = false);
