#include "shell/loopback_page_host.hpp"

#include <utility>

#include "shell/app.hpp"
#include "shell/app_manifest.hpp"
#include "shell/browser_process.hpp"
#include "shell/page_commands.hpp"
#include "shell/web_server.hpp"

namespace {

// How often a shown page's browser is looked at: once it has gone, as after a close request to
// its own window, the window is asked to close too, which hides it.
constexpr UINT BROWSER_WATCH_MS = 250;

class LoopbackPageHost final : public PageHost {
  public:
    LoopbackPageHost(HWND window, std::unique_ptr<WebServer> server,
                     std::unique_ptr<BrowserProcess> browser)
        : window_(window), server_(std::move(server)), browser_(std::move(browser)) {}
    ~LoopbackPageHost() override { close(); }

    // A browser that has gone is started again with a fresh start address, so that this showing
    // finds the page with its stored state.
    void show() override {
        if (!browser_)
            return;
        if (browser_->ended())
            if (auto url = server_->renew_start_url())
                (void)browser_->start_again(url.value());
        browser_->show();
        focused_by_show_ = true;
        SetTimer(window_, watch_id(), BROWSER_WATCH_MS, watch_browser);
    }
    void hide() override {
        if (!browser_)
            return;
        KillTimer(window_, watch_id());
        focused_by_show_ = false;
        browser_->hide();
    }
    // Brings the browser's window back over the window, which another window (the open
    // dialog's owner) may have taken the foreground from; a showing has just done so itself.
    // While a dialog of the window is open (it disables the window) the dialog keeps the keys.
    void focus() override {
        if (std::exchange(focused_by_show_, false))
            return;
        if (browser_ && IsWindowVisible(window_) && IsWindowEnabled(window_))
            browser_->show();
    }
    // A request to bring the browser's window forward that has not been carried out yet would
    // take the focus from the window that has it now.
    void blur() override {
        if (browser_ && IsWindowVisible(window_))
            browser_->keep_behind();
    }
    // The browser's window covers the screen on its own.
    void resize(SIZE) override {}
    void emit(const std::string& event, const std::string& payload_json) override {
        server_->emit(event, payload_json);
    }
    void close() override {
        if (browser_) {
            KillTimer(window_, watch_id());
            browser_->close_gracefully();
        }
        browser_.reset();
        server_->stop();
    }

  private:
    UINT_PTR watch_id() const { return reinterpret_cast<UINT_PTR>(this); }

    static void CALLBACK watch_browser(HWND window, UINT, UINT_PTR id, DWORD) {
        auto* host = reinterpret_cast<LoopbackPageHost*>(id);
        if (!host->browser_ || !host->browser_->ended())
            return;
        KillTimer(window, id);
        PostMessageW(window, WM_CLOSE, 0, 0);
    }

    HWND window_;
    bool focused_by_show_ = false;
    std::unique_ptr<WebServer> server_;
    std::unique_ptr<BrowserProcess> browser_;
};

WebServerRoutes routes_for(App& app, const std::string& page_window) {
    WebServerRoutes routes;
    routes.page_window = page_window;
    routes.on_command = [&app, page_window](CommandCall call) {
        post_page_command(app, page_window, std::move(call));
    };
    routes.on_plugin_command = [&app, page_window](std::string plugin, std::string command,
                                                   CommandCall call) {
        post_plugin_command(app, page_window, std::move(plugin), std::move(command),
                            std::move(call));
    };
    return routes;
}

} // namespace

Result<std::unique_ptr<PageHost>> start_loopback_page_host(App& app, const PageHostSetup& setup) {
    auto server = WebServer::start(app.manifest(), routes_for(app, setup.definition.label));
    if (!server)
        return Error{server.error()};
    auto browser = start_page(*server.value(), setup.definition, setup.data_directory);
    if (!browser)
        return Error{browser.error()};
    // The browser starts without the window; its windows follow the window once it exists.
    auto window = setup.window();
    if (!window) {
        if (browser.value())
            browser.value()->close_gracefully();
        return Error{window.error()};
    }
    return std::unique_ptr<PageHost>(std::make_unique<LoopbackPageHost>(
        window.value(), std::move(server.value()), std::move(browser.value())));
}
