#pragma once

#include "core/answer.hpp"
#include "shell/tray.hpp"
#include "shell/window_event.hpp"

class App;
class WebviewWindow;
struct UpdateTrayArgs;

// Shows the window, gives it keyboard focus and sends "shown" to the page. Failures are ignored.
void show_main_window(WebviewWindow& window);

// Hides the window; a failure is ignored.
void hide_main_window(WebviewWindow& window);

// Hides window "main" when it is visible, else shows it. Nothing when there is no such window.
void toggle_main_window(App& app);

// The window-event handler: every close request becomes a hide.
void hide_on_close(WebviewWindow& window, WindowEvent& event);

void on_tray_menu_event(App& app, const MenuEvent& event);
void on_tray_icon_event(App& app, const TrayIconEvent& event);

// Body of `dismiss`: hides the calling window, answers null.
Answer dismiss(WebviewWindow& window);

// Body of `update_tray`: the two menu texts, then the tooltip of the tray icon "launcher".
Answer update_tray(App& app, const UpdateTrayArgs& args);
