#pragma once

#include <string>
#include <vector>

// Joins arguments into a Windows command line that the standard splitting rules read back as
// the same arguments.
std::wstring join_command_line(const std::vector<std::wstring>& arguments);
