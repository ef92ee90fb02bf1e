/*
 * Reports a failure and ends the process without unwinding the caller's stack.
 */
#include "app/fatal_error.hpp"

#include <cstdio>

#include <windows.h>

void fatal_error(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    ExitProcess(101);
}
