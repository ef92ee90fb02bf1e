#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Every JSON text the host writes goes through here: compact, object members in ascending byte
// order of their keys, and one string escaping.

// Appends `text` as a quoted JSON string.
void write_json_string(std::string& out, std::string_view text);

// Appends `value` as compact JSON.
void write_json(std::string& out, const nlohmann::json& value);
std::string write_json(const nlohmann::json& value);
