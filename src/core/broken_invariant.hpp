#pragma once

#include <string>
#include <string_view>

// The exit code of a process ended by a broken invariant: the one the C runtime's abort gives,
// without the runtime's message box that a windowed program would wait on.
constexpr int BROKEN_INVARIANT_EXIT_CODE = 3;

// Ends the process at once: writes "broken invariant: ", `what` and the caller's source location
// to the standard error stream. Nothing unwinds and no destructor runs.
// `file` and `line` default to the caller's. Not std::source_location: the clang that builds
// the fuzz targets lacks the built-in it needs with this standard library.
[[noreturn]] void broken_invariant(std::string_view what, const char* file = __builtin_FILE(),
                                   unsigned line = __builtin_LINE());

// The text of the exception being handled: its what() for a standard exception, otherwise
// "unknown exception". Only inside a catch block.
std::string current_exception_text();
