#pragma once

#include <functional>
#include <map>
#include <string>

#include "shell/command_call.hpp"
#include "shell/result.hpp"

class App;

// A framework service added to the application builder. `init` runs on the event-loop thread
// while the application is built (it may create hidden windows and manage state); its commands
// are reachable from a page as "plugin:NAME|COMMAND", once the page's permissions allow them.
struct Plugin {
    std::string name;
    std::function<Status(App&)> init;
    std::map<std::string, std::function<void(App&, CommandCall)>> commands;
};
