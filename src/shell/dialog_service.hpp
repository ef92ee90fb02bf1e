#pragma once

#include "shell/plugin.hpp"

// The native dialog service. Its one command, "open", shows the system's open dialog for one
// file, or one folder when the options say `directory`, and answers the chosen path or null.
Plugin dialog_plugin();
