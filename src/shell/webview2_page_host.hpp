#pragma once

#include <chrono>
#include <memory>

#include "shell/page_host.hpp"
#include "shell/webview2_loader.hpp"

// How long each step of the web view's creation may take before the page host counts it as
// failed.
inline constexpr std::chrono::milliseconds WEBVIEW2_STEP_LIMIT{20000};

// The WebView2 control inside the window: the environment (data folder, extra browser
// arguments), the controller filling the window's client area, the page's settings, the
// embedded assets answered on the page's origin and the commands and events as web messages.
// Fails, leaving nothing behind, when the runtime answers no version, or when creating the
// environment or the controller fails at once, fails later or takes longer than `limit`.
Result<std::unique_ptr<PageHost>> start_webview2_page_host(App& app, const PageHostSetup& setup,
                                                           const WebView2Entry& entry,
                                                           std::chrono::milliseconds limit);
