#pragma once

class App;
struct CommandCall;

// The dispatcher of the 13 page commands. Matches the name exactly; a sync command has its
// context and arguments read in order and its body run here, on the event-loop thread, and is
// answered before this returns; an async command is handed to its task, which answers later.
// Answers false, leaving the call untouched, for a name that no command has.
bool invoke_handler(App& app, CommandCall& call);
