#pragma once

#include <optional>
#include <string>

// The FileDescription text of an executable's version resource, trimmed; none when it has none.
std::optional<std::string> file_description(const std::string& path);
