#pragma once

#include <string>

#include <windows.h>

// The system's description of a Win32 error code, without its trailing line break; the code in
// decimal when the system has no text for it.
std::string windows_error_text(DWORD code);
