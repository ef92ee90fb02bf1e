// The bytes of one connection through the web view server's whole request path: the parser, the
// checks on each head (secret cookie, Host, Origin, Sec-Fetch-Site), the route table, the start
// token and the answers of the routes. The first byte sets the size of the pieces in which the
// bytes arrive. Every step must keep within the limits of head and body, every answer must be
// a well-formed response, and only the start navigation with the token may hand out the secret.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/asset_table.hpp"
#include "core/http_message.hpp"
#include "core/web_exchange.hpp"
#include "core/web_responses.hpp"

namespace {

constexpr std::string_view SECRET = "0123456789abcdef0123456789abcdef";
constexpr std::string_view START_TOKEN = "fedcba9876543210fedcba9876543210";

void require(bool holds) {
    if (!holds)
        __builtin_trap();
}

void check_response(const HttpResponse& response) {
    require(response.status >= 200 && response.status < 600);
    require(reason_phrase(response.status) != "Unknown");
    const std::string bytes = serialize_response(response);
    require(bytes.starts_with("HTTP/1.1 "));
    require(bytes.size() >= response.body.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const AssetTable assets = embedded_assets();
    const std::size_t piece = data[0] == 0 ? size : data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    WebExchange exchange(SECRET);
    std::string pending;
    std::size_t from = 0;
    bool start_used = false;
    for (;;) {
        ExchangeStep step = exchange.next(pending);
        if (step.action == ExchangeAction::read) {
            // The exchange holds no bytes of its own beyond the limits of head and body.
            require(pending.empty());
            if (from == bytes.size())
                return 0;
            pending.append(bytes.substr(from, piece));
            from = std::min(bytes.size(), from + piece);
            continue;
        }
        if (step.action == ExchangeAction::answer) {
            check_response(step.response);
            require(step.response.status >= 400);
            require(!step.response.headers.contains("Set-Cookie"));
            if (closes_connection(step.response))
                return 0;
            continue;
        }
        const HttpRequest& request = step.request;
        require(request.body.size() <= MAX_BODY_BYTES);
        require(request.target.size() < MAX_HEAD_BYTES);
        HttpResponse response;
        switch (step.route.kind) {
        case RouteKind::start:
            response = start_response(step.route.token, START_TOKEN, SECRET, start_used);
            require(response.headers.contains("Set-Cookie") == (response.status == 302));
            require(response.status != 302 || step.route.token == START_TOKEN);
            break;
        case RouteKind::asset:
            response = asset_response(&assets, step.route.path, "default-src 'self'");
            break;
        case RouteKind::ipc:
        case RouteKind::plugin: {
            require(!step.route.name.empty());
            auto payload = call_payload(request);
            if (auto* refusal = std::get_if<HttpResponse>(&payload))
                response = std::move(*refusal);
            else
                response = text_response(200, "null");
            break;
        }
        case RouteKind::events:
            return 0;
        }
        check_response(response);
        if (!step.keep_alive || closes_connection(response))
            return 0;
    }
}
