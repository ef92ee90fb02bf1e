#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "shell/app_builder.hpp"
#include "shell/app_manifest.hpp"
#include "shell/async_runtime.hpp"
#include "shell/native_window.hpp"
#include "shell/tray.hpp"

struct WindowRecord;

// The framework's side of the application object. Fields other than the run time and
// `exit_code` belong to the event-loop thread.
struct AppCore {
    AppManifest manifest;
    AsyncRuntime runtime;
    DWORD loop_thread = 0;
    UniqueWindow loop_window; // message-only window that runs posted closures
    std::vector<Plugin> plugins;
    CommandHandler invoke_handler;
    std::vector<WindowEventHandler> window_event_handlers;
    std::map<std::string, std::unique_ptr<WindowRecord>, std::less<>> windows;
    std::map<std::string, TrayIcon, std::less<>> trays;
    std::atomic<int> exit_code{0};
};

// Runs `work` on the event-loop thread, after the work posted before it. Callable from any
// thread; dropped once the loop has ended.
void post_to_loop(AppCore& core, std::function<void()> work);
