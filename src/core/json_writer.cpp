#include "core/json_writer.hpp"

#include <cstdint>

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

void write_control_escape(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        out += "\\u00";
        out += HEX_DIGITS[byte >> 4];
        out += HEX_DIGITS[byte & 0x0F];
    }
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const auto continuation = [&](std::size_t i) {
        return i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        const unsigned char second = byte(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) {
            return 0; // overlong form or surrogate
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        const unsigned char second = byte(1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return 0; // overlong form or beyond U+10FFFF
        }
        return 4;
    }
    return 0;
}

void write_value(std::string& out, const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        out += "null";
        return;
    case nlohmann::json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case nlohmann::json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case nlohmann::json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case nlohmann::json::value_t::number_float:
        // The library's shortest round-trip form; NaN and infinities come out as null.
        out += value.dump();
        return;
    case nlohmann::json::value_t::string:
        write_json_string(out, value.get_ref<const std::string&>());
        return;
    case nlohmann::json::value_t::binary: {
        // Never made by the host; written as the array of its bytes.
        out += '[';
        bool first = true;
        for (const std::uint8_t element : value.get_binary()) {
            if (!first) {
                out += ',';
            }
            first = false;
            out += std::to_string(element);
        }
        out += ']';
        return;
    }
    case nlohmann::json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            write_value(out, element);
        }
        out += ']';
        return;
    }
    case nlohmann::json::value_t::object: {
        // The library keeps members in a std::map of std::string, whose order is byte order.
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) {
                out += ',';
            }
            first = false;
            write_json_string(out, key);
            out += ':';
            write_value(out, member);
        }
        out += '}';
        return;
    }
    }
}

} // namespace

void write_json_string(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t i = 0;
    std::size_t run = 0; // start of the bytes that are written unchanged
    const auto flush = [&] {
        out.append(text.substr(run, i - run));
    };
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            if (const std::size_t length = utf8_sequence_length(text.substr(i)); length > 0) {
                i += length;
                continue;
            }
        }
        flush();
        if (byte == '"') {
            out += "\\\"";
        } else if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20) {
            write_control_escape(out, byte);
        } else {
            // Host texts are valid UTF-8; should a stray byte slip in, the answer stays valid
            // JSON rather than carrying a byte the page cannot decode.
            out += REPLACEMENT_CHARACTER;
        }
        ++i;
        run = i;
    }
    flush();
    out += '"';
}

void write_json(std::string& out, const nlohmann::json& value) {
    write_value(out, value);
}

std::string write_json(const nlohmann::json& value) {
    std::string out;
    write_value(out, value);
    return out;
}
