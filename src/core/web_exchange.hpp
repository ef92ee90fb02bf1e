#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/http_message.hpp"
#include "core/web_access.hpp"

// A request head must be complete within this time of the connection's wait for it: the page
// writes each head at once, so ten seconds is ample even on a loaded machine, and a peer that
// trickles its bytes holds a connection no longer. A connection that has carried the page's
// secret may wait for its next request without a limit (the browser keeps such connections for
// reuse), but once a head begins, it too must end in time.
inline constexpr std::chrono::seconds HEAD_TIME_LIMIT{10};

// Open connections at once; past this, new ones are closed as soon as they are accepted. The
// page needs a handful (its event stream and up to six calls at once); the rest is room for
// tools, while holding the memory of connections without the secret near 24 KiB each.
inline constexpr std::size_t MAX_OPEN_CONNECTIONS = 64;

enum class ExchangeAction {
    read,   // every byte was taken: read more from the peer
    answer, // send `response`; close after it when it says so (`closes_connection`)
    handle, // answer `request` along `route`; then go on only when `keep_alive`
};

struct ExchangeStep {
    ExchangeAction action = ExchangeAction::read;
    HttpResponse response; // answer
    WebRoute route;        // handle
    HttpRequest request;   // handle
    bool keep_alive = false;
};

// The requests of one connection, from its bytes to what the server must do with each: parsed,
// checked as soon as their head is read (a refused request's body is never read), one at a
// time.
class WebExchange {
  public:
    explicit WebExchange(std::string_view secret) : secret_(secret) {}

    // Takes bytes from the front of `pending` up to the next action.
    ExchangeStep next(std::string& pending);

    // Whether the head time limit runs now.
    bool head_time_runs() const;

  private:
    std::string_view secret_;
    HttpRequestReader reader_;
    WebRoute route_;            // of the request whose body is being read
    bool awaited_body_ = false; // the head passed the checks and its body is being read
    bool start_request_ = false;
    std::optional<HttpResponse> refused_; // the answer to the request whose body is dropped
    bool proven_ = false;                 // a request carried the secret
};

// A refusal answer: plain text, and the connection closes after it.
HttpResponse refusal_response(int status, std::string text);

// Whether the connection closes after `response`.
bool closes_connection(const HttpResponse& response);
