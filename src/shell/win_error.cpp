/*
 * Words Windows failures; last_error must directly follow the failing call, before another
 * replaces the code.
 */
#include "shell/win_error.hpp"

#include "win/error_text.hpp"

std::string error_text(const char* operation, DWORD code) {
    return std::string(operation) + " failed: " + os_error_description(code);
}

Error last_error(const char* operation) {
    return Error{error_text(operation, GetLastError())};
}
