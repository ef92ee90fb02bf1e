#pragma once

#include <string>
#include <variant>

// The full path of the running executable as the system reports it, unchanged; or the system's
// description of the error that kept it from being read.
std::variant<std::wstring, std::string> executable_path();
