#pragma once

#include <cstddef>
#include <map>
#include <memory>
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

constexpr std::size_t MAX_HEAD_BYTES = 16 * 1024; // request line, header lines and blank line
constexpr std::size_t MAX_BODY_BYTES = 1024 * 1024;

enum class ReadState {
    more,     // every byte was taken; the request needs more
    head,     // the head is read: check it before any byte of its body is taken
    complete, // the whole request is read
    invalid,  // the bytes are no request this server reads; answer `status` and close
};

struct ReadStep {
    ReadState state = ReadState::more;
    std::size_t consumed = 0; // bytes of the input that this step took
    int status = 0;           // for invalid: 400, 411, 413, 431 or 505
};

// Reads the requests of one connection, one at a time, from bytes as they arrive (llhttp, with
// its strict checks). Bodies need Content-Length; a Transfer-Encoding is refused.
class HttpRequestReader {
  public:
    HttpRequestReader();
    ~HttpRequestReader();
    HttpRequestReader(const HttpRequestReader&) = delete;
    HttpRequestReader& operator=(const HttpRequestReader&) = delete;

    // Takes bytes from the front of `input` until the head is read, the request is complete or
    // the input is used up; the bytes after a complete request are left for the next call.
    // Invalid stays invalid.
    ReadStep read(std::string_view input);

    // The request read so far: method, target and headers once the head is read, the body once
    // it is complete.
    const HttpRequest& request() const { return request_; }

    // After complete: the request, leaving the reader for the next one.
    HttpRequest take_request();

    // After the head: whether bytes of the request follow it (a body, or a tunnel or protocol
    // switch that this server never reads).
    bool body_follows() const;

    // After the head: whether the connection may carry another request after this one.
    bool keep_alive() const;

    // Whether any byte of the next head has arrived.
    bool head_started() const { return head_bytes_ > 0; }

    struct Parser;

  private:
    enum class Phase { head, body, done, invalid };

    ReadStep fail(int status);

    std::unique_ptr<Parser> parser_;
    Phase phase_ = Phase::head;
    std::size_t head_bytes_ = 0;
    int status_ = 0;
    HttpRequest request_;
};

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
