#pragma once

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/json_writer.hpp"

// The outcome of one page command: the compact JSON text of its value, or an error string that
// the page shows (translated when it starts with "@").
struct Answer {
    bool ok = true;
    std::string text = "null";
};

inline Answer answer_value(const nlohmann::json& value) {
    return {true, write_json(value)};
}
inline Answer answer_null() {
    return {true, "null"};
}
inline Answer answer_error(std::string text) {
    return {false, std::move(text)};
}
