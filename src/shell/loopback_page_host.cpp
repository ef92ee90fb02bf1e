#include "shell/loopback_page_host.hpp"

#include <utility>

#include "shell/app.hpp"
#include "shell/app_manifest.hpp"
#include "shell/browser_process.hpp"
#include "shell/page_commands.hpp"
#include "shell/web_server.hpp"

namespace {

class LoopbackPageHost final : public PageHost {
  public:
    LoopbackPageHost(std::unique_ptr<WebServer> server, std::unique_ptr<BrowserProcess> browser)
        : server_(std::move(server)), browser_(std::move(browser)) {}
    ~LoopbackPageHost() override { close(); }

    void show() override {
        if (browser_)
            browser_->show();
    }
    void hide() override {
        if (browser_)
            browser_->hide();
    }
    // The browser takes the focus itself when it is shown.
    void focus() override {}
    // The browser's window covers the screen on its own.
    void resize(SIZE) override {}
    void emit(const std::string& event, const std::string& payload_json) override {
        server_->emit(event, payload_json);
    }
    void close() override {
        if (browser_)
            browser_->close_gracefully();
        browser_.reset();
        server_->stop();
    }

  private:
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
    return std::unique_ptr<PageHost>(
        std::make_unique<LoopbackPageHost>(std::move(server.value()), std::move(browser.value())));
}
