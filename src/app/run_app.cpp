/*
 * Wires up the application, builds its manifest on a second thread and enters the event loop.
 * Plugins and callbacks are registered first, since run uses up the builder. The two threads share
 * one StartupWork: startup_thread takes the assets from it and leaves a manifest or an error,
 * which the first thread reads only after its wait.
 */
#include "app/run_app.hpp"

#include <cstdio>
#include <optional>
#include <utility>

#include <windows.h>

#include "app/app_manifest_builder.hpp"
#include "app/fatal_error.hpp"
#include "app/invoke_handler.hpp"
#include "app/main_window.hpp"
#include "core/asset_table.hpp"
#include "shell/app_builder.hpp"
#include "shell/dialog_service.hpp"
#include "shell/global_hotkey.hpp"
#include "shell/thread_stack.hpp"
#include "shell/win_error.hpp"

namespace {

constexpr SIZE_T STARTUP_STACK_BYTES = 8 * 1024 * 1024;

struct StartupWork {
    AssetTable assets;
    // Empty until the start-up thread has stored its result, good or bad.
    std::optional<Result<AppManifest>> manifest;
};

// Names the calling thread for debuggers, where the system knows thread names.
void name_this_thread(const wchar_t* name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set)
        set(GetCurrentThread(), name);
}

DWORD WINAPI startup_thread(LPVOID parameter) {
    auto& work = *static_cast<StartupWork*>(parameter);
    name_this_thread(L"tessarin-startup");
    // An exception leaving a thread function would end the process at once, so it is kept as an
    // Error for the joining thread.
    try {
        work.manifest.emplace(context_thread_body(std::move(work.assets)));
    } catch (const std::exception& error) {
        work.manifest.emplace(Error{error.what()});
    } catch (...) {
        work.manifest.emplace(Error{"unknown failure"});
    }
    release_unused_stack();
    return 0;
}

// The manifest, built on a named start-up thread with an 8 MiB stack that the first thread
// joins at once.
AppManifest build_manifest_on_startup_thread() {
    // `work` lives on this stack and the thread holds a pointer to it, so the wait must come
    // before any return.
    StartupWork work{embedded_assets(), std::nullopt};
    // The flag makes the size an amount of address space to reserve; memory is committed as the
    // stack grows.
    HANDLE thread = CreateThread(nullptr, STARTUP_STACK_BYTES, startup_thread, &work,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        fatal_error("unable to create thread with 8MiB stack: " +
                    error_text("CreateThread", GetLastError()));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (!work.manifest || !work.manifest->ok()) {
        std::fprintf(stderr, "thread 'tessarin-startup' failed: %s\n",
                     work.manifest ? work.manifest->error().c_str() : "no manifest");
        fatal_error("failed to build the application manifest");
    }
    return std::move(work.manifest->value());
}

} // namespace

void run_app() {
    AppBuilder builder;
    builder.plugin(dialog_plugin());
    builder.plugin(global_hotkey_plugin());
    builder.invoke_handler(invoke_handler);
    builder.setup(setup_app);
    builder.on_window_event(hide_on_close);
    AppManifest manifest = build_manifest_on_startup_thread();
    // run hands back an Error when it returns, so reaching the next line counts as a failure.
    const Error error = std::move(builder).run(std::move(manifest));
    fatal_error("Tessarin startup failed: " + error.text);
}
