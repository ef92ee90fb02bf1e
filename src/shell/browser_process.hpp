#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "shell/result.hpp"

class WebServer;
struct WindowDefinition;

// The browser that renders the page in place of an embedded web view.
class BrowserProcess {
  public:
    virtual ~BrowserProcess() = default;
    // Asks the browser to end as a user closing it would, so that it writes the page's storage,
    // and waits a while for it to go.
    virtual void close_gracefully() = 0;
    // Shows the browser's windows raised and focused (covering the screen when its window is
    // full screen), or hides them while the page keeps running. Neither waits for the browser;
    // failures are ignored.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Keeps the browser's windows shown without raising or focusing them, in place of a
    // showing not carried out yet.
    virtual void keep_behind() = 0;
    // The browser has gone on its own (its window closed, or it was ended), so the page is gone
    // with it; a browser whose end cannot be told never counts as ended.
    virtual bool ended() const = 0;
    // Starts the browser again as it was first started, with a fresh start address.
    virtual Status start_again(const std::string& start_url) = 0;
};

// Starts the browser that renders the page `server` serves. The settings, read from the
// environment:
// - TESSARIN_WEBVIEW_URL_FILE: when set, no browser is started; the start URL and the proxy
//   address are written to that file as JSON for a browser of the caller's own, and the answer
//   is no browser;
// - TESSARIN_BROWSER: the browser's command line (Debian's chromium under Wine, Edge else).
// The browser gets the proxy, `profile` (the web view's data folder) as its profile folder and
// the definition's browser arguments.
Result<std::unique_ptr<BrowserProcess>> start_page(const WebServer& server,
                                                   const WindowDefinition& definition,
                                                   const std::filesystem::path& profile);
