/*
 * Converts the optional pair between JSON and C++ and words each rejection by what is wrong with
 * the value. Reading goes from the argument lookup through the container type and the two elements
 * to the surplus length, and the first failure ends it. Writing is the reverse, so a written pair
 * reads back equal.
 */
#include "core/imported_counts.hpp"

#include <string>

namespace {

constexpr std::string_view KEY = "imported";
constexpr std::string_view COUNT_TYPE = "u64";
constexpr std::string_view PAIR_TYPE = "a tuple of size 2";

Rejection reject(const ArgSource& source, std::string_view reason) {
    return {invalid_args_text(KEY, source.command, reason)};
}

std::string invalid_length_reason(std::size_t length, std::string_view expected) {
    std::string text = "invalid length ";
    text.append(std::to_string(length)).append(", expected ").append(expected);
    return text;
}

// The library keeps signed and unsigned integers as separate kinds, so both are accepted as long
// as the value is not negative: 5 passes either way, -1 is an invalid value and 1.5 an invalid
// type.
ArgRead<std::uint64_t> read_count(const ArgSource& source, const nlohmann::json& element) {
    if (element.is_number_unsigned()) {
        return element.get<std::uint64_t>();
    }
    if (element.is_number_integer()) {
        const auto value = element.get<std::int64_t>();
        if (value >= 0) {
            return static_cast<std::uint64_t>(value);
        }
        std::string reason = "invalid value: ";
        reason.append(describe_json_value(element)).append(", expected ").append(COUNT_TYPE);
        return reject(source, reason);
    }
    return reject(source, invalid_type_reason(element, COUNT_TYPE));
}

} // namespace

ArgRead<std::optional<CountsPair>> imported_counts_arg(const ArgSource& source) {
    auto found = find_arg(source, KEY);
    if (auto* rejected = std::get_if<Rejection>(&found)) {
        return std::move(*rejected);
    }
    const nlohmann::json* value = std::get<const nlohmann::json*>(found);
    if (value == nullptr || value->is_null()) {
        return std::optional<CountsPair>{};
    }
    if (!value->is_array()) {
        return reject(source, invalid_type_reason(*value, PAIR_TYPE));
    }
    std::uint64_t counts[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        // The length is tested just before each element is read, so [7] fails with "invalid length
        // 1", while ["x"] fails on its element's type first.
        if (i == value->size()) {
            return reject(source, invalid_length_reason(i, PAIR_TYPE));
        }
        auto count = read_count(source, (*value)[i]);
        if (auto* rejected = std::get_if<Rejection>(&count)) {
            return std::move(*rejected);
        }
        counts[i] = std::get<std::uint64_t>(count);
    }
    // Surplus elements are counted but not read: [1, 2, "x"] is refused for its length of 3.
    if (value->size() > 2) {
        return reject(source, invalid_length_reason(value->size(), "fewer elements in array"));
    }
    return std::optional<CountsPair>{CountsPair{counts[0], counts[1]}};
}

nlohmann::json imported_counts_json(const std::optional<CountsPair>& counts) {
    if (!counts) {
        return nullptr;
    }
    return nlohmann::json::array({counts->first, counts->second});
}
