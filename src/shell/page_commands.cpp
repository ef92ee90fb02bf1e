/*
 * Carries a page's calls to the event loop and runs them there. The two posting functions only
 * queue a closure; when it runs, the page's window is looked up by name, and the call goes to the
 * application's handler or to the plug-in's command. A call that finds neither is answered with an
 * error, so the page is not left waiting.
 */
#include "shell/page_commands.hpp"

#include <memory>
#include <utility>

#include "core/broken_invariant.hpp"
#include "shell/app.hpp"
#include "shell/app_core.hpp"

namespace {

// A command body that throws has broken an invariant: the process ends before the call, still
// unanswered, could answer the page with a generic text.
void run_command(App& app, CommandCall call, const std::string& page_window) {
    call.window = app.webview_window(page_window);
    AppCore& core = app.core();
    try {
        // True means that the handler took the call; false, or no handler at all, leads to the
        // error reply below.
        if (core.invoke_handler && core.invoke_handler(app, call))
            return;
    } catch (...) {
        broken_invariant("command " + call.command + ": " + current_exception_text());
    }
    call.reply(answer_error("Command " + call.command + " not found"));
}

void run_plugin_command(App& app, const std::string& plugin, const std::string& command,
                        CommandCall call, const std::string& page_window) {
    call.window = app.webview_window(page_window);
    for (auto& each : app.core().plugins) {
        if (each.name != plugin)
            continue;
        // A plug-in that lacks the command does not end the search, as a later one of the same
        // name may have it.
        if (auto found = each.commands.find(command); found != each.commands.end()) {
            try {
                // The call is moved away here, which is why the catch takes its names from the
                // separate strings.
                found->second(app, std::move(call));
            } catch (...) {
                broken_invariant(plugin + "." + command + ": " + current_exception_text());
            }
            return;
        }
    }
    call.reply(answer_error(plugin + "." + command + " is not available in this web view"));
}

} // namespace

void post_page_command(App& app, const std::string& page_window, CommandCall call) {
    // Copies of the closure share this one call, and the run moves it out, so the closure is good
    // for a single run.
    auto held = std::make_shared<CommandCall>(std::move(call));
    post_to_loop(app.core(),
                 [&app, page_window, held] { run_command(app, std::move(*held), page_window); });
}

void post_plugin_command(App& app, const std::string& page_window, std::string plugin,
                         std::string command, CommandCall call) {
    auto held = std::make_shared<CommandCall>(std::move(call));
    post_to_loop(app.core(), [&app, page_window, plugin = std::move(plugin),
                              command = std::move(command), held] {
        run_plugin_command(app, plugin, command, std::move(*held), page_window);
    });
}
