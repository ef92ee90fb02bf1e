/*
 * Drives one connection's requests from raw bytes to an action for the caller. next feeds the
 * pending bytes to the reader, routes a request as soon as its head is known, and holds the route
 * or the refusal until the body has been read. It then returns an answer to send or a request to
 * handle, or an empty step when more bytes are needed. Whether the connection has proven itself is
 * remembered across requests and decides when the head timer runs.
 */
#include "core/web_exchange.hpp"

#include <variant>

HttpResponse refusal_response(int status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.headers["Content-Type"] = "text/plain; charset=utf-8";
    // closes_connection looks for exactly this value, so the header also tells the server side to
    // close.
    response.headers["Connection"] = "close";
    response.body = std::move(text);
    return response;
}

bool closes_connection(const HttpResponse& response) {
    auto found = response.headers.find("Connection");
    return found != response.headers.end() && found->second == "close";
}

bool WebExchange::head_time_runs() const {
    // While a body is awaited, time runs only for start or refused requests; an accepted request
    // may take longer over its body.
    if (awaited_body_)
        return start_request_ || refused_.has_value();
    // Once proven, an idle connection is not timed until the next head begins.
    return !proven_ || reader_.head_started();
}

ExchangeStep WebExchange::next(std::string& pending) {
    for (;;) {
        const ReadStep step = reader_.read(pending);
        // Removed before the step is acted on, so each pass sees only unread bytes and those of a
        // following request stay in `pending`.
        pending.erase(0, step.consumed);
        ExchangeStep out;
        switch (step.state) {
        case ReadState::more:
            return out;
        case ReadState::invalid:
            out.action = ExchangeAction::answer;
            out.response = refusal_response(step.status, std::string(reason_phrase(step.status)));
            return out;
        case ReadState::head: {
            auto routed = route_request(reader_.request(), secret_);
            if (auto* refusal = std::get_if<Refusal>(&routed)) {
                HttpResponse response = refusal_response(refusal->status, refusal->reason);
                // A refusal of the access checks closes the connection at once. A path or
                // method that the page got wrong is answered after its body, which is dropped,
                // and the connection goes on.
                if (refusal->status == 403 || !reader_.keep_alive()) {
                    out.action = ExchangeAction::answer;
                    out.response = std::move(response);
                    return out;
                }
                // Without this, closes_connection would report that the kept connection must end.
                response.headers.erase("Connection");
                refused_ = std::move(response);
                awaited_body_ = true;
                continue;
            }
            route_ = std::move(std::get<WebRoute>(routed));
            start_request_ = route_.kind == RouteKind::start;
            // Stays true once set: any accepted request other than start has shown the secret
            // cookie.
            proven_ = proven_ || !start_request_;
            awaited_body_ = true;
            continue;
        }
        case ReadState::complete:
            awaited_body_ = false;
            // The stored refusal goes out only now. Resetting it and taking the request out of the
            // reader keep the next request from inheriting either.
            if (refused_) {
                out.action = ExchangeAction::answer;
                out.response = std::move(*refused_);
                refused_.reset();
                reader_.take_request();
                return out;
            }
            out.action = ExchangeAction::handle;
            out.route = std::move(route_);
            // Asked while the reader still holds the request that the answer is about.
            out.keep_alive = reader_.keep_alive();
            out.request = reader_.take_request();
            start_request_ = false;
            return out;
        }
    }
}
