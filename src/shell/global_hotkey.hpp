#pragma once

#include <functional>
#include <memory>

#include "core/accelerator.hpp"
#include "shell/plugin.hpp"
#include "shell/result.hpp"

// The global hot key service: system-wide accelerators registered on a hidden message window of
// its own. Presses are reported on the thread that created the service (the event-loop thread),
// releases from a watcher thread of the service.

enum class HotKeyEventState { pressed, released };

using HotKeyHandler = std::function<void(const Accelerator&, HotKeyEventState)>;

class GlobalHotKeyService;

struct GlobalHotKeyServiceDeleter {
    void operator()(GlobalHotKeyService* service) const;
};

// Unregisters every accelerator left and destroys the hidden window when it goes.
using GlobalHotKeyServicePtr = std::unique_ptr<GlobalHotKeyService, GlobalHotKeyServiceDeleter>;

class App;

// The service as a plug-in of the application builder: its `init` creates the service with no
// keys (on the event-loop thread, while the application is built) and manages it; it has no page
// commands.
Plugin global_hotkey_plugin();

// The service that `global_hotkey_plugin` made; its absence is a broken invariant.
GlobalHotKeyService& global_hotkey_service(App& app);

// Creates the service with no keys. Call it on the event-loop thread: the hidden window belongs
// to the calling thread, and so do registration and unregistration.
Result<GlobalHotKeyServicePtr> create_global_hotkey_service();

// Registers `accelerator` system-wide; each press then calls `handler` with `pressed` and its
// release with `released`. False when the system does not grant the combination (for example
// because another program holds it) or it is registered already.
bool register_accelerator(GlobalHotKeyService& service, const Accelerator& accelerator,
                          HotKeyHandler handler);

// Releases `accelerator`; nothing happens when it is not registered.
void unregister_accelerator(GlobalHotKeyService& service, const Accelerator& accelerator);
