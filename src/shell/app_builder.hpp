#pragma once

#include <functional>
#include <vector>

#include "shell/app_manifest.hpp"
#include "shell/command_call.hpp"
#include "shell/plugin.hpp"
#include "shell/result.hpp"
#include "shell/window_event.hpp"

class App;
class WebviewWindow;

// Answers whether it handled the call; a handled call is answered by the handler (at once or
// later, from any thread), an unhandled one is left untouched.
using CommandHandler = std::function<bool(App&, CommandCall&)>;
using SetupStep = std::function<Status(App&)>;
using WindowEventHandler = std::function<void(WebviewWindow&, WindowEvent&)>;

// Collects the services and handlers of an application, then builds and runs it.
class AppBuilder {
  public:
    AppBuilder& plugin(Plugin plugin);
    AppBuilder& invoke_handler(CommandHandler handler);
    AppBuilder& setup(SetupStep step);
    AppBuilder& on_window_event(WindowEventHandler handler);

    // Builds the application from the manifest (services set up, event loop and web view
    // server created), then runs the event loop on the calling thread. Returns only when the
    // build fails. Once the loop is ready the setup step runs; a setup error is written to the
    // standard error stream and ends the process with code 101. `App::exit` ends the process
    // with its code.
    Error run(AppManifest manifest) &&;

  private:
    std::vector<Plugin> plugins_;
    CommandHandler invoke_handler_;
    SetupStep setup_;
    std::vector<WindowEventHandler> window_event_handlers_;
};
