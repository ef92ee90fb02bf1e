#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <ole2.h>
#include <windows.h>

// What happened to files dragged over a window.
enum class FileDragKind { enter, over, drop, leave };

struct FileDrag {
    FileDragKind kind = FileDragKind::enter;
    std::vector<std::string> paths; // on enter and drop
    std::optional<POINT> position;  // client area, physical pixels; none on leave
};

using FileDragSink = std::function<void(const FileDrag&)>;

// A drop target for `window` that accepts dragged files (as a copy) and reports each step to
// `sink`; other dragged data is refused. Reference-counted; the caller owns one reference.
IDropTarget* new_file_drop_target(HWND window, FileDragSink sink);

// The event name and JSON payload that the page receives for a drag step.
std::string file_drag_event_name(FileDragKind kind);
std::string file_drag_payload(const FileDrag& drag);

// The files of a data object in CF_HDROP form; none when it carries no files.
std::optional<std::vector<std::string>> dragged_files(IDataObject* data);
