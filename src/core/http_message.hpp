#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// One HTTP/1.1 request as the web view's server reads it.
struct HttpRequest {
    std::string method;
    std::string target;                         // as sent: origin form or absolute form
    std::map<std::string, std::string> headers; // names in lower case; repeated names joined
    std::string body;
};

enum class ParseState { incomplete, complete, invalid };

struct ParseOutcome {
    ParseState state = ParseState::incomplete;
    std::size_t consumed = 0; // bytes of the buffer that the request took
    HttpRequest request;
    int status = 0; // for invalid: the status to answer (400, 411, 413, 431, 505)
};

constexpr std::size_t MAX_HEAD_BYTES = 16 * 1024;
constexpr std::size_t MAX_BODY_BYTES = 1024 * 1024;

// Reads one request from the front of `buffer`. Bodies need Content-Length; chunked bodies are
// refused.
ParseOutcome parse_http_request(std::string_view buffer);

// The value of a header, or none.
std::optional<std::string> header_value(const HttpRequest& request, std::string_view name);

// A request target split into its parts; the absolute form (a proxy request) gives its host.
struct RequestTarget {
    std::string path;
    std::string query;
    std::string host; // from the absolute form, else empty
};

// None when the target is neither an origin-form path nor an absolute "http://" URL.
std::optional<RequestTarget> split_target(std::string_view target);

// The value of `name` in a Cookie header, or none.
std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name);

// The value of `name` in a query string, or none.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

// Percent-decodes a path segment; none for a malformed escape or a decoded NUL or slash.
std::optional<std::string> percent_decode(std::string_view text);

struct HttpResponse {
    int status = 200;
    std::map<std::string, std::string> headers;
    std::string body;
};

// The response's bytes with Content-Length set.
std::string serialize_response(const HttpResponse& response);

// Standard reason phrase of a status code.
std::string_view reason_phrase(int status);
