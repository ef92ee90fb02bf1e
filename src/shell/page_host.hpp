#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include "shell/result.hpp"

class App;
struct WindowDefinition;

// The window whose page a page host shows, still hidden: made on the first call, the same
// handle on every later one. A page host asks for it only once what needs no window is under
// way, so that the page begins to load while the window is being made.
using PageWindow = std::function<Result<HWND>()>;

// What a page host is given to show the page of one window.
struct PageHostSetup {
    const WindowDefinition& definition;
    PageWindow window;
    std::filesystem::path data_directory; // the web view's data folder; it exists
};

// The web view that shows one window's page and carries the page's commands and events. It is
// made when its window is built and lives as long as the window; every operation runs on the
// event-loop thread.
class PageHost {
  public:
    virtual ~PageHost() = default;
    // The window has just been shown or hidden; the page follows it.
    virtual void show() = 0;
    virtual void hide() = 0;
    // The window has the keyboard focus; keys go to the page from now on.
    virtual void focus() = 0;
    // The window has been disabled, as while a dialog it owns is open; keys go to the dialog.
    virtual void blur() = 0;
    // The window's client area has a new size, in physical pixels.
    virtual void resize(SIZE client) = 0;
    // Sends an event with a JSON payload to the page's listeners.
    virtual void emit(const std::string& event, const std::string& payload_json) = 0;
    // Ends the page before the process ends, letting it write its storage.
    virtual void close() = 0;
};

using PageHostStart =
    std::function<Result<std::unique_ptr<PageHost>>(App& app, const PageHostSetup& setup)>;
