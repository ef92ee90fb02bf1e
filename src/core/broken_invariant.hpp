#pragma once

#include <source_location>
#include <string>
#include <string_view>

// The exit code of a process ended by a broken invariant: the one the C runtime's abort gives,
// without the runtime's message box that a windowed program would wait on.
constexpr int BROKEN_INVARIANT_EXIT_CODE = 3;

// Ends the process at once: writes "broken invariant: ", `what` and the caller's source location
// to the standard error stream. Nothing unwinds and no destructor runs.
[[noreturn]] void broken_invariant(std::string_view what,
                                   std::source_location where = std::source_location::current());

// The text of the exception being handled: its what() for a standard exception, otherwise
// "unknown exception". Only inside a catch block.
std::string current_exception_text();
