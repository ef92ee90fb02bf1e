#pragma once

#include "core/answer.hpp"

class App;
class WebviewWindow;
struct ReadyArgs;
struct LaunchArgs;
struct ResetLayoutArgs;

// Bodies of the page commands that end the page's start-up, open a shortcut's target and start a
// simulated first run. All run on the event-loop thread.

// Applies the hot key spec in force and shows `window` unless started in the background; answers
// whether the hot key was applied.
Answer ready(App& app, WebviewWindow& window, const ReadyArgs& args);

// Switches to a running window of the target, or hides `window` and starts the target.
Answer launch(App& app, WebviewWindow& window, const LaunchArgs& args);

// Once per simulating process: backs up the stored layout and answers true.
Answer reset_layout(App& app, const ResetLayoutArgs& args);
