#pragma once

#include <string>

#include "shell/command_call.hpp"

class App;

// Runs a page's call on the event loop, after the work queued before it: the application's
// commands go to the command handler, the framework's to the plug-in that has them. Callable
// from any thread. The page's permission for a framework command is checked before this.
void post_page_command(App& app, const std::string& page_window, CommandCall call);
void post_plugin_command(App& app, const std::string& page_window, std::string plugin,
                         std::string command, CommandCall call);
