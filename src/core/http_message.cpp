#include "core/http_message.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool is_token(std::string_view text) {
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool has_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

ParseOutcome invalid(int status) {
    ParseOutcome outcome;
    outcome.state = ParseState::invalid;
    outcome.status = status;
    return outcome;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

ParseOutcome parse_http_request(std::string_view buffer) {
    const std::size_t head_end = buffer.find("\r\n\r\n");
    if (head_end == std::string_view::npos)
        return buffer.size() > MAX_HEAD_BYTES ? invalid(431) : ParseOutcome{};
    if (head_end > MAX_HEAD_BYTES)
        return invalid(431);

    std::string_view head = buffer.substr(0, head_end);
    const std::size_t line_end = head.find("\r\n");
    std::string_view request_line = head.substr(0, line_end);
    head = line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);

    const std::size_t first_space = request_line.find(' ');
    const std::size_t last_space = request_line.rfind(' ');
    if (first_space == std::string_view::npos || first_space == last_space)
        return invalid(400);
    ParseOutcome outcome;
    HttpRequest& request = outcome.request;
    request.method = std::string(request_line.substr(0, first_space));
    request.target =
        std::string(request_line.substr(first_space + 1, last_space - first_space - 1));
    const std::string_view version = request_line.substr(last_space + 1);
    if (!is_token(request.method) || request.target.empty() || has_control(request.target) ||
        request.target.find(' ') != std::string::npos)
        return invalid(400);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return invalid(505);

    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !is_token(line.substr(0, colon)))
            return invalid(400);
        const std::string_view value = trim(line.substr(colon + 1));
        if (has_control(value))
            return invalid(400);
        auto [slot, inserted] = request.headers.try_emplace(lower(line.substr(0, colon)));
        if (!inserted) {
            if (slot->first == "content-length" || slot->first == "host")
                return invalid(400);
            slot->second += slot->first == "cookie" ? "; " : ", ";
        }
        slot->second += value;
    }

    if (request.headers.contains("transfer-encoding"))
        return invalid(411);
    std::size_t body_length = 0;
    if (auto length = request.headers.find("content-length"); length != request.headers.end()) {
        const std::string& text = length->second;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), body_length);
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return invalid(400);
        if (body_length > MAX_BODY_BYTES)
            return invalid(413);
    }
    const std::size_t body_start = head_end + 4;
    if (buffer.size() - body_start < body_length)
        return ParseOutcome{};
    request.body = std::string(buffer.substr(body_start, body_length));
    outcome.state = ParseState::complete;
    outcome.consumed = body_start + body_length;
    return outcome;
}

std::optional<std::string> header_value(const HttpRequest& request, std::string_view name) {
    auto found = request.headers.find(std::string(name));
    if (found == request.headers.end())
        return std::nullopt;
    return found->second;
}

std::optional<RequestTarget> split_target(std::string_view target) {
    RequestTarget split;
    if (target.substr(0, 7) == "http://") {
        std::string_view rest = target.substr(7);
        const std::size_t slash = rest.find('/');
        split.host = lower(rest.substr(0, slash));
        if (split.host.empty() || split.host.find('@') != std::string::npos)
            return std::nullopt;
        target = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    if (target.empty() || target.front() != '/')
        return std::nullopt;
    const std::size_t fragment = target.find('#');
    target = target.substr(0, fragment);
    const std::size_t question = target.find('?');
    split.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
        split.query = std::string(target.substr(question + 1));
    return split;
}

std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name) {
    while (!cookie_header.empty()) {
        const std::size_t end = cookie_header.find(';');
        std::string_view pair = trim(cookie_header.substr(0, end));
        cookie_header =
            end == std::string_view::npos ? std::string_view{} : cookie_header.substr(end + 1);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && trim(pair.substr(0, equals)) == name)
            return std::string(trim(pair.substr(equals + 1)));
    }
    return std::nullopt;
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return equals == std::string_view::npos ? std::string()
                                                    : std::string(pair.substr(equals + 1));
    }
    return std::nullopt;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        char c = text[index];
        if (c == '%') {
            if (index + 2 >= text.size())
                return std::nullopt;
            const int high = hex_digit(text[index + 1]);
            const int low = hex_digit(text[index + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            index += 2;
        }
        if (c == '\0' || c == '/')
            return std::nullopt;
        out += c;
    }
    return out;
}

std::string_view reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

std::string serialize_response(const HttpResponse& response) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      std::string(reason_phrase(response.status)) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
    out += response.body;
    return out;
}
