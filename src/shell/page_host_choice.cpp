/*
 * Chooses the web view that shows a window's page. WebView2 is tried in two steps, loading its
 * loader and then starting its host; a failure of either becomes the reason printed before the
 * loopback host is started. The loader comes in as a function, so the choice does not depend on
 * where the loader is kept.
 */
#include "shell/page_host_choice.hpp"

#include <cstdio>
#include <string>

#include "shell/loopback_page_host.hpp"
#include "shell/webview2_loader_resources.h"
#include "shell/webview2_page_host.hpp"
#include "win/environment.hpp"

namespace {

bool loopback_forced() {
    // Only this exact lower-case value forces the choice; with another value or none, WebView2 is
    // tried.
    return environment_units(L"TESSARIN_PAGE_HOST") == std::wstring(L"loopback");
}

Result<WebView2Entry> load_carried_loader(const PageHostSetup& setup) {
    const auto loader = executable_resource(WEBVIEW2_LOADER_RESOURCE);
    const auto licence = executable_resource(WEBVIEW2_LICENSE_RESOURCE);
    // A missing licence counts as a missing loader, since the two are handed on together.
    if (!loader || !licence)
        return Error{"this executable carries no WebView2 loader"};
    return load_webview2_loader(*loader, *licence, setup.data_directory / L"WebView2Loader");
}

} // namespace

Result<std::unique_ptr<PageHost>> start_page_host_or_fallback(App& app, const PageHostSetup& setup,
                                                              const WebView2LoaderLoad& load,
                                                              std::chrono::milliseconds limit) {
    // Stands only when the variable forces the choice; a failure below replaces it.
    std::string reason = "TESSARIN_PAGE_HOST=loopback";
    if (!loopback_forced()) {
        auto entry = load(setup);
        if (!entry) {
            reason = "no WebView2 loader: " + entry.error();
        } else {
            auto host = start_webview2_page_host(app, setup, entry.value(), limit);
            if (host)
                return host;
            reason = host.error();
        }
    }
    std::fprintf(stderr, "Tessarin: showing the page in the loopback web view: %s\n",
                 reason.c_str());
    // Puts the line out before the loopback host starts, even where the stream is buffered.
    std::fflush(stderr);
    return start_loopback_page_host(app, setup);
}

Result<std::unique_ptr<PageHost>> start_preferred_page_host(App& app, const PageHostSetup& setup) {
    return start_page_host_or_fallback(app, setup, load_carried_loader, WEBVIEW2_STEP_LIMIT);
}
