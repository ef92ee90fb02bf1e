#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "shell/page_host.hpp"
#include "shell/webview2_loader.hpp"

// Loads Microsoft's WebView2 loader for a page host whose data folder is `data_directory`.
using WebView2LoaderLoad = std::function<Result<WebView2Entry>(const PageHostSetup& setup)>;

// The WebView2 page host when the loader loads and the runtime creates the control within
// `limit` for each step; else the loopback web view, with one line on the standard error stream
// that says why. With TESSARIN_PAGE_HOST=loopback the loopback web view is chosen at once.
Result<std::unique_ptr<PageHost>> start_page_host_or_fallback(App& app, const PageHostSetup& setup,
                                                              const WebView2LoaderLoad& load,
                                                              std::chrono::milliseconds limit);

// The same with the loader that this executable carries, written out into the data folder.
Result<std::unique_ptr<PageHost>> start_preferred_page_host(App& app, const PageHostSetup& setup);
