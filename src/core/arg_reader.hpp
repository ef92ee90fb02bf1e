#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

// Strict reading of one page command's arguments: a required argument that is absent or null
// rejects the call, an optional one is none when absent or null, and JSON types are never
// converted. A rejection carries the whole text that the call is answered with.

struct Rejection {
    std::string text;
};

template <typename T>
using ArgRead = std::variant<T, Rejection>;

// The argument object of one call, as the page sent it.
struct ArgSource {
    std::string_view command;
    const nlohmann::json& arguments;
    bool bytes_payload = false;
};

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence",
// "map".
std::string describe_json_value(const nlohmann::json& value);

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string invalid_type_reason(const nlohmann::json& found, std::string_view expected);
std::string bytes_payload_reason(std::string_view command, std::string_view key);

// The value under `key`, or none when the key is absent (also when the arguments are not an
// object). Fails with the bytes-payload rejection when the call carried raw bytes.
ArgRead<const nlohmann::json*> find_arg(const ArgSource& source, std::string_view key);

ArgRead<std::string> read_string_arg(const ArgSource& source, std::string_view key);
ArgRead<bool> read_bool_arg(const ArgSource& source, std::string_view key);
ArgRead<std::optional<std::string>> read_optional_string_arg(const ArgSource& source,
                                                             std::string_view key);
ArgRead<std::optional<bool>> read_optional_bool_arg(const ArgSource& source, std::string_view key);
ArgRead<std::vector<std::string>> read_string_list_arg(const ArgSource& source,
                                                       std::string_view key);

// Moves a read value into `into`, or keeps the rejection; true when the value was read. Chained
// with && it reads arguments in order and stops at the first failure.
template <typename T, typename U>
bool take_arg(ArgRead<T>&& read, U& into, std::optional<Rejection>& rejection) {
    if (auto* rejected = std::get_if<Rejection>(&read)) {
        rejection = std::move(*rejected);
        return false;
    }
    into = std::move(std::get<T>(read));
    return true;
}
