#pragma once

#include "shell/result.hpp"

class App;

// Builds the application and runs its event loop; does not return in normal operation.
void run_app();

// The one-time setup step: hot key state, window "main", hooks, tray menu and icon.
Status setup_app(App& app);
