#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/command_call.hpp"
#include "shell/result.hpp"

struct AppManifest;

// What the server hands on: the application's own commands and the framework plug-in commands
// that the page's permissions allow. Both are called on the server's thread and must not block.
struct WebServerRoutes {
    std::string page_window; // label of the window whose page the server serves
    std::function<void(CommandCall)> on_command;
    std::function<void(std::string plugin, std::string command, CommandCall)> on_plugin_command;
};

// The loopback web view's HTTP/1.1 server: the embedded assets, the command routes and the event
// stream of the page, on 127.0.0.1 at a port the system chooses.
class WebServer {
  public:
    static Result<std::unique_ptr<WebServer>> start(const AppManifest& manifest,
                                                    WebServerRoutes routes);
    virtual ~WebServer() = default;

    virtual std::uint16_t port() const = 0;

    // The first navigation of the browser: the page's origin, the start path and the one-time
    // start token. Never written to a log.
    virtual std::string start_url() const = 0;

    // A fresh one-time start address for a browser started again after the first one ended;
    // every earlier one no longer works. Never written to a log.
    virtual Result<std::string> renew_start_url() = 0;

    // Sends an event to every open event stream. Callable from any thread.
    virtual void emit(std::string event, std::string payload_json) = 0;

    // Closes every connection and ends the server's thread.
    virtual void stop() = 0;
};
