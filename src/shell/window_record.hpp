#pragma once

#include <memory>

#include "shell/app_manifest.hpp"
#include "shell/native_window.hpp"
#include "shell/page_host.hpp"
#include "shell/webview_window.hpp"

struct AppCore;
class FileDropTarget;

// One window of the application with what the framework keeps beside it.
struct WindowRecord {
    AppCore& core;
    WindowDefinition definition;
    std::unique_ptr<WebviewWindow> window;
    UniqueWindow native;
    std::unique_ptr<PageHost> page; // made once the native window exists
    bool drop_target_registered = false;

    WindowRecord(AppCore& owner, WindowDefinition settings)
        : core(owner), definition(std::move(settings)) {}
    ~WindowRecord();
    WindowRecord(const WindowRecord&) = delete;
    WindowRecord& operator=(const WindowRecord&) = delete;
};
