/*
 * Fetches arguments from a call's JSON object, checks their types and builds the exact rejection
 * texts. The readers share two lookups: `find_arg` tells a missing key from a found one, and
 * `find_required` also refuses missing and null values. A rejection from either lookup is handed
 * on unchanged, so the first problem found decides the text. Successful reads return copies that
 * do not depend on the argument object.
 */
#include "core/arg_reader.hpp"

#include "core/json_writer.hpp"

namespace {

// Wraps a bare reason into the full text. `invalid_args_text` takes the key before the command,
// while `missing_key_reason` and `bytes_payload_reason` take the command first; all are string
// views, so a swap would still compile.
Rejection reject(const ArgSource& source, std::string_view key, std::string_view reason) {
    return {invalid_args_text(key, source.command, reason)};
}

// For key `n` of command `c` holding 5 where a string is expected, the text is: invalid args `n`
// for command `c`: invalid type: integer `5`, expected a string.
Rejection reject_type(const ArgSource& source, std::string_view key, const nlohmann::json& found,
                      std::string_view expected) {
    return reject(source, key, invalid_type_reason(found, expected));
}

// A required argument: present and not null, or the rejection.
ArgRead<const nlohmann::json*> find_required(const ArgSource& source, std::string_view key,
                                             std::string_view expected) {
    auto found = find_arg(source, key);
    if (std::holds_alternative<Rejection>(found)) {
        return found;
    }
    const nlohmann::json* value = std::get<const nlohmann::json*>(found);
    // A null pointer means the key is absent, which has its own wording. A JSON null is present,
    // so it is reported below as a type mismatch: "invalid type: null, expected a string".
    if (value == nullptr) {
        return reject(source, key, missing_key_reason(source.command, key));
    }
    if (value->is_null()) {
        return reject_type(source, key, *value, expected);
    }
    return value;
}

} // namespace

// Scalars are described with their value, but arrays and objects by kind alone, so a large
// argument does not swell the error text.
std::string describe_json_value(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return "null";
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: {
        std::string text = "string ";
        write_json_string(text, value.get_ref<const std::string&>());
        return text;
    }
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    }
    // Each known type has returned by now; this gives the function a result on every path.
    return "null";
}

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
    std::string text = "command ";
    text.append(command).append(" missing required key ").append(key);
    return text;
}

std::string invalid_type_reason(const nlohmann::json& found, std::string_view expected) {
    std::string text = "invalid type: ";
    text.append(describe_json_value(found)).append(", expected ").append(expected);
    return text;
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
    std::string text = "command ";
    text.append(command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return text;
}

// Has three outcomes: a rejection, a null pointer for an absent key, or a pointer into
// `source.arguments`. That pointer is valid only while the argument object lives and the member
// stays in place.
ArgRead<const nlohmann::json*> find_arg(const ArgSource& source, std::string_view key) {
    // Tested before anything else, so a call with raw bytes is rejected even when the argument
    // asked for is optional.
    if (source.bytes_payload) {
        return reject(source, key, bytes_payload_reason(source.command, key));
    }
    // Arguments that are not an object count as having no keys: optional readers then give none,
    // and required ones report a missing key.
    if (!source.arguments.is_object()) {
        return static_cast<const nlohmann::json*>(nullptr);
    }
    const auto member = source.arguments.find(key);
    if (member == source.arguments.end()) {
        return static_cast<const nlohmann::json*>(nullptr);
    }
    return &*member;
}

ArgRead<std::string> read_string_arg(const ArgSource& source, std::string_view key) {
    auto found = find_required(source, key, "a string");
    if (auto* rejected = std::get_if<Rejection>(&found)) {
        return std::move(*rejected);
    }
    const nlohmann::json& value = *std::get<const nlohmann::json*>(found);
    // `find_required` has excluded absence and null, so only a value of another type is left to
    // refuse. A number is not turned into text.
    if (!value.is_string()) {
        return reject_type(source, key, value, "a string");
    }
    return value.get<std::string>();
}

ArgRead<bool> read_bool_arg(const ArgSource& source, std::string_view key) {
    auto found = find_required(source, key, "a boolean");
    if (auto* rejected = std::get_if<Rejection>(&found)) {
        return std::move(*rejected);
    }
    const nlohmann::json& value = *std::get<const nlohmann::json*>(found);
    if (!value.is_boolean()) {
        return reject_type(source, key, value, "a boolean");
    }
    return value.get<bool>();
}

// Absent and null both give an empty optional, but a value of the wrong type still rejects the
// call instead of counting as none.
ArgRead<std::optional<std::string>> read_optional_string_arg(const ArgSource& source,
                                                             std::string_view key) {
    auto found = find_arg(source, key);
    if (auto* rejected = std::get_if<Rejection>(&found)) {
        return std::move(*rejected);
    }
    const nlohmann::json* value = std::get<const nlohmann::json*>(found);
    if (value == nullptr || value->is_null()) {
        return std::optional<std::string>{};
    }
    if (!value->is_string()) {
        return reject_type(source, key, *value, "a string");
    }
    return std::optional<std::string>{value->get<std::string>()};
}

// Keeps "not given" apart from false, so the caller can choose its own default. The number 0 or
// the text "false" is rejected.
ArgRead<std::optional<bool>> read_optional_bool_arg(const ArgSource& source, std::string_view key) {
    auto found = find_arg(source, key);
    if (auto* rejected = std::get_if<Rejection>(&found)) {
        return std::move(*rejected);
    }
    const nlohmann::json* value = std::get<const nlohmann::json*>(found);
    if (value == nullptr || value->is_null()) {
        return std::optional<bool>{};
    }
    if (!value->is_boolean()) {
        return reject_type(source, key, *value, "a boolean");
    }
    return std::optional<bool>{value->get<bool>()};
}

// An empty array gives an empty list, while an absent or null argument is rejected.
ArgRead<std::vector<std::string>> read_string_list_arg(const ArgSource& source,
                                                       std::string_view key) {
    auto found = find_required(source, key, "a sequence");
    if (auto* rejected = std::get_if<Rejection>(&found)) {
        return std::move(*rejected);
    }
    const nlohmann::json& value = *std::get<const nlohmann::json*>(found);
    if (!value.is_array()) {
        return reject_type(source, key, value, "a sequence");
    }
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const auto& element : value) {
        // One element that is not a string, null included, refuses the whole list. The text names
        // the key and the element's value, not its position.
        if (!element.is_string()) {
            return reject_type(source, key, element, "a string");
        }
        list.push_back(element.get<std::string>());
    }
    return list;
}
