/*
 * Builds whole HTTP answers from values the caller passes in, and turns the body of a command
 * request into call arguments. The functions keep no state between calls; the one lasting effect
 * is the caller's `start_used` flag, which the start navigation sets. Failures come back as
 * ordinary responses with an error status, so the caller sends them like a success.
 */
#include "core/web_responses.hpp"

#include "core/web_access.hpp"
#include "core/web_exchange.hpp"

namespace {

// The suffix match is case-sensitive: "/a.js" is a script, "/a.JS" falls through to the generic
// byte type. Because assets are sent with `nosniff`, the browser won't guess a better type, so a
// new kind of script or style file needs its own branch here.
std::string content_type(std::string_view path) {
    if (path.ends_with(".html"))
        return "text/html; charset=utf-8";
    if (path.ends_with(".js"))
        return "text/javascript; charset=utf-8";
    if (path.ends_with(".css"))
        return "text/css; charset=utf-8";
    if (path.ends_with(".svg"))
        return "image/svg+xml";
    return "application/octet-stream";
}

} // namespace

HttpResponse text_response(int status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.headers["Content-Type"] = "text/plain; charset=utf-8";
    response.body = std::move(text);
    return response;
}

HttpResponse asset_response(const AssetTable* assets, std::string_view path,
                            const std::string& policy) {
    // A null table ends in the same 404 as an unknown path.
    auto content = assets ? load_asset(*assets, path) : std::nullopt;
    if (!content)
        return text_response(404, "not found");
    HttpResponse response;
    // Only the headers use this name; the lookup above got "/" itself. Without it the document
    // would have no ".html" suffix and be sent as plain bytes.
    const std::string_view served = path == "/" ? std::string_view("/index.html") : path;
    response.headers["Content-Type"] = content_type(served);
    response.headers["Content-Security-Policy"] = policy;
    response.headers["X-Content-Type-Options"] = "nosniff";
    // The build names each file under /assets/ by a hash of its content, and the document names
    // them: kept by the browser between starts, they are neither asked for nor compiled again.
    response.headers["Cache-Control"] =
        served.starts_with("/assets/") ? "max-age=31536000, immutable" : "no-cache";
    response.body = std::move(*content);
    return response;
}

HttpResponse start_response(std::string_view token, std::string_view start_token,
                            std::string_view secret, bool& start_used) {
    // A wrong token leaves `start_used` false, so a bad attempt doesn't spend the right token.
    if (start_used || !secrets_equal(token, start_token))
        return refusal_response(403, "forbidden");
    start_used = true;
    HttpResponse response;
    response.status = 302;
    response.headers["Location"] = "/index.html";
    response.headers["Cache-Control"] = "no-store";
    // `HttpOnly` hides the secret from page scripts, and `SameSite=Strict` keeps the browser from
    // sending it with requests that other sites start.
    response.headers["Set-Cookie"] = std::string(SECRET_COOKIE) + "=" + std::string(secret) +
                                     "; Path=/; HttpOnly; SameSite=Strict";
    return response;
}

std::variant<CallPayload, HttpResponse> call_payload(const HttpRequest& request) {
    CallPayload payload;
    const auto type = header_value(request, "content-type").value_or("");
    // The bytes are not copied into the payload: they stay in `request.body`, and `arguments`
    // stays null.
    if (type.starts_with("application/octet-stream")) {
        payload.bytes_payload = true;
        return payload;
    }
    // An empty body counts as a call without arguments. The last argument turns parse exceptions
    // off, so malformed text yields a discarded value, tested next.
    payload.arguments =
        nlohmann::json::parse(request.body.empty() ? "{}" : request.body, nullptr, false);
    if (payload.arguments.is_discarded())
        return text_response(400, "the request body is not JSON");
    return payload;
}
