#pragma once

#include <string>

#include <windows.h>

#include "shell/result.hpp"

class App;
class PageHost;

// A top-level window that shows the page. It is built from a window definition and lives as long
// as the application. Every operation except `label` and `app` runs on the event-loop thread.
class WebviewWindow {
  public:
    WebviewWindow(App& app, std::string label, HWND hwnd) noexcept
        : app_(app), label_(std::move(label)), hwnd_(hwnd) {}
    WebviewWindow(const WebviewWindow&) = delete;
    WebviewWindow& operator=(const WebviewWindow&) = delete;

    const std::string& label() const { return label_; }
    App& app() const { return app_; }
    Result<HWND> native_handle() const;
    // The window's page host follows: it shows or hides the page and takes the focus.
    Status show();
    Status hide();
    Status set_focus();
    Result<bool> is_visible() const;

  private:
    PageHost* page() const;

    App& app_;
    std::string label_;
    HWND hwnd_;
};
