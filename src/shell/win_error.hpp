#pragma once

#include <string>

#include <windows.h>

#include "shell/result.hpp"

// "OPERATION failed: MESSAGE (os error CODE)" for a Windows error code.
std::string error_text(const char* operation, DWORD code);

// The error of `operation` from the calling thread's last Windows error.
Error last_error(const char* operation);
