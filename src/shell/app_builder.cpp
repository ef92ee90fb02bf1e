#include "shell/app_builder.hpp"

#include <cstdio>
#include <utility>

#include <ole2.h>

#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/browser_process.hpp"
#include "shell/event_loop.hpp"
#include "shell/web_server.hpp"
#include "shell/webview_window.hpp"
#include "shell/webview_window_builder.hpp"
#include "shell/window_record.hpp"

namespace {

// The calling thread's OLE apartment, for drag and drop and the shell's dialogs.
class OleApartment {
  public:
    OleApartment() : entered_(SUCCEEDED(OleInitialize(nullptr))) {}
    OleApartment(const OleApartment&) = delete;
    OleApartment& operator=(const OleApartment&) = delete;
    ~OleApartment() {
        if (entered_)
            OleUninitialize();
    }

  private:
    bool entered_;
};

void run_command(App& app, CommandCall call, const std::string& page_window) {
    call.window = app.webview_window(page_window);
    AppCore& core = app.core();
    if (core.invoke_handler && core.invoke_handler(app, call))
        return;
    call.reply(answer_error("Command " + call.command + " not found"));
}

void run_plugin_command(App& app, const std::string& plugin, const std::string& command,
                        CommandCall call, const std::string& page_window) {
    call.window = app.webview_window(page_window);
    for (auto& each : app.core().plugins) {
        if (each.name != plugin)
            continue;
        if (auto found = each.commands.find(command); found != each.commands.end()) {
            found->second(app, std::move(call));
            return;
        }
    }
    call.reply(answer_error(plugin + "." + command + " is not available in this web view"));
}

WebServerRoutes routes_for(App& app, std::string page_window) {
    AppCore& core = app.core();
    WebServerRoutes routes;
    routes.page_window = page_window;
    routes.on_command = [&app, &core, page_window](CommandCall call) {
        auto held = std::make_shared<CommandCall>(std::move(call));
        post_to_loop(
            core, [&app, page_window, held] { run_command(app, std::move(*held), page_window); });
    };
    routes.on_plugin_command = [&app, &core, page_window](std::string plugin, std::string command,
                                                          CommandCall call) {
        auto held = std::make_shared<CommandCall>(std::move(call));
        post_to_loop(core, [&app, page_window, plugin = std::move(plugin),
                            command = std::move(command), held] {
            run_plugin_command(app, plugin, command, std::move(*held), page_window);
        });
    };
    return routes;
}

[[noreturn]] void end_process(App& app, int code) {
    AppCore& core = app.core();
    if (core.browser)
        core.browser->close_gracefully();
    if (core.server)
        core.server->stop();
    core.trays.clear();
    std::fflush(stdout);
    std::fflush(stderr);
    ExitProcess(static_cast<UINT>(code));
}

} // namespace

AppBuilder& AppBuilder::plugin(Plugin plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
    invoke_handler_ = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
    setup_ = std::move(step);
    return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
    window_event_handlers_.push_back(std::move(handler));
    return *this;
}

Error AppBuilder::run(AppManifest manifest) && {
    OleApartment apartment;
    // The application lives until the process ends; it is never destroyed.
    App& app = *new App(std::move(manifest));
    AppCore& core = app.core();
    core.loop_thread = GetCurrentThreadId();
    auto loop_window = create_loop_window();
    if (!loop_window)
        return Error{loop_window.error()};
    core.loop_window = std::move(loop_window.value());
    core.plugins = std::move(plugins_);
    core.invoke_handler = std::move(invoke_handler_);
    core.window_event_handlers = std::move(window_event_handlers_);

    for (auto& plugin : core.plugins) {
        if (!plugin.init)
            continue;
        if (Status initialised = plugin.init(app); !initialised)
            return Error{"plug-in " + plugin.name + ": " + initialised.error()};
    }
    const std::string page_window =
        core.manifest.windows.empty() ? std::string("main") : core.manifest.windows.front().label;
    auto server = WebServer::start(core.manifest, routes_for(app, page_window));
    if (!server)
        return Error{server.error()};
    core.server = std::move(server.value());

    // Setup is the first work of the loop, so no page command runs before it.
    post_to_loop(core, [&app, setup = std::move(setup_)] {
        for (const WindowDefinition& definition : app.manifest().windows) {
            if (!definition.create)
                continue;
            if (auto built =
                    build_webview_window(app, webview_window_builder_from_config(definition));
                !built) {
                std::fprintf(stderr, "Failed to create window %s: %s\n", definition.label.c_str(),
                             built.error().c_str());
                end_process(app, 101);
            }
        }
        if (!setup)
            return;
        if (Status done = setup(app); !done) {
            std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                         done.error().c_str());
            end_process(app, 101);
        }
    });
    const int code = run_message_loop();
    drain_posted_work(core.loop_window.get());
    end_process(app, code == 0 ? core.exit_code.load() : code);
}
