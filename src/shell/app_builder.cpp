/*
 * Collects an application's parts through chained calls, then turns them into a running process.
 * `run` creates the application and its loop window, moves the collected parts into the core,
 * initialises the plug-ins in the order they were added, and posts the creation of windows and the
 * setup step as loop work. Errors before the loop are returned to the caller; after that, control
 * leaves through `end_process`.
 */
#include "shell/app_builder.hpp"

#include <cstdio>
#include <utility>

#include <ole2.h>

#include "core/broken_invariant.hpp"
#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/event_loop.hpp"
#include "shell/page_host.hpp"
#include "shell/webview_window.hpp"
#include "shell/webview_window_builder.hpp"
#include "shell/window_record.hpp"

namespace {

// The calling thread's OLE apartment, for drag and drop and the shell's dialogs.
class OleApartment {
  public:
    // `SUCCEEDED` also accepts the answer that OLE was already initialised on this thread, which
    // needs its own matching `OleUninitialize`; only a failed call must not be balanced.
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

// A setup step that throws fails setup like one that returns its error.
Status run_setup(App& app, const SetupStep& setup) {
    try {
        return setup(app);
    } catch (...) {
        // The text is fetched inside the handler, while the exception is still current.
        return Error{current_exception_text()};
    }
}

// `ExitProcess` unwinds no stack and the application object is not deleted, so what must happen
// before the end is done by hand: pages closed, tray icons dropped, output flushed.
[[noreturn]] void end_process(App& app, int code) {
    AppCore& core = app.core();
    for (const auto& [label, record] : core.windows)
        if (record->page)
            record->page->close();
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

// Callable only on an rvalue, because it moves the collected parts out and leaves the builder
// spent.
Error AppBuilder::run(AppManifest manifest) && {
    OleApartment apartment;
    // The application lives until the process ends; it is never destroyed.
    App& app = *new App(std::move(manifest));
    AppCore& core = app.core();
    // Set before any plug-in runs: `App::emit` compares against it to choose between sending at
    // once and posting.
    core.loop_thread = GetCurrentThreadId();
    auto loop_window = create_loop_window();
    if (!loop_window)
        return Error{loop_window.error()};
    core.loop_window = std::move(loop_window.value());
    core.plugins = std::move(plugins_);
    core.invoke_handler = std::move(invoke_handler_);
    core.window_event_handlers = std::move(window_event_handlers_);

    // The first plug-in that fails ends the build, and those after it are not initialised. One
    // without an `init` is passed over.
    for (auto& plugin : core.plugins) {
        if (!plugin.init)
            continue;
        if (Status initialised = plugin.init(app); !initialised)
            return Error{"plug-in " + plugin.name + ": " + initialised.error()};
    }
    // Setup is the first work of the loop, so no page command runs before it.
    post_to_loop(core, [&app, setup = std::move(setup_)] {
        // Windows come before the setup step so that setup can look them up by label. One that
        // can't be built ends the process, and setup doesn't run.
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
        if (Status done = run_setup(app, setup); !done) {
            std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                         done.error().c_str());
            end_process(app, 101);
        }
    });
    const int code = run_message_loop();
    drain_posted_work(core.loop_window.get());
    // A non-zero loop result wins; on 0 the stored code decides. After `App::exit(3)` both are 3
    // if the loop returns the quit message's code.
    end_process(app, code == 0 ? core.exit_code.load() : code);
}
