#pragma once

#include <filesystem>
#include <optional>

#include "shell/app_manifest.hpp"
#include "shell/loopback_page_host.hpp"
#include "shell/page_host.hpp"
#include "shell/result.hpp"

class App;
class WebviewWindow;

// Everything needed to build one window with its web view.
struct WebviewWindowBuilder {
    WindowDefinition definition;
    // Where the web view keeps its data (and the page's storage); none keeps the default
    // per-user folder under the local application data folder.
    std::optional<std::filesystem::path> data_directory;
    // Starts the web view that shows the page inside the built window.
    PageHostStart page_host = start_loopback_page_host;
};

// A builder preset with every setting of the definition.
WebviewWindowBuilder webview_window_builder_from_config(const WindowDefinition& definition);

// Builds the window (shown or hidden as its definition says) and starts its page host, which
// loads the page. The window stays registered with the application under its label.
Result<WebviewWindow*> build_webview_window(App& app, WebviewWindowBuilder builder);
