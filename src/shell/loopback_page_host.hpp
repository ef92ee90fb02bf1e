#pragma once

#include <memory>

#include "shell/page_host.hpp"

// The loopback web view: the page served over HTTP on 127.0.0.1 to a browser of its own, whose
// windows follow the window's (docs/loopback-web-view.md).
Result<std::unique_ptr<PageHost>> start_loopback_page_host(App& app, const PageHostSetup& setup);
