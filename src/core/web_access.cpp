/*
 * Decides whether a request may reach the web view and, if so, which route it takes. The checks
 * run in a fixed order: target, host, origin, fetch site, then the secret cookie, with the start
 * path branching off before the cookie. Only after that do method and path choose the route. The
 * status matters to the connection code: 403 marks a failed access check, while 404 and 405 mark a
 * wrong path or method.
 */
#include "core/web_access.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    // The casts matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_page_host(std::string_view host) {
    // 80 is the default port of http, so naming it is the same host; any other port fails the
    // comparison.
    if (host.ends_with(":80"))
        host.remove_suffix(3);
    return equals_ignoring_case(host, PAGE_HOST);
}

Refusal refuse(int status, std::string reason) {
    return Refusal{status, std::move(reason)};
}

WebRoute route(RouteKind kind) {
    WebRoute made;
    made.kind = kind;
    return made;
}

} // namespace

bool secrets_equal(std::string_view given, std::string_view expected) {
    // An empty expected secret matches nothing, not even an empty token.
    if (given.size() != expected.size() || expected.empty())
        return false;
    unsigned char difference = 0;
    // Gathers the differences of all bytes, since returning at the first mismatch would let the
    // time taken reveal how much of the start was right.
    for (std::size_t index = 0; index < given.size(); ++index)
        difference |= static_cast<unsigned char>(given[index] ^ expected[index]);
    return difference == 0;
}

std::variant<WebRoute, Refusal> route_request(const HttpRequest& request, std::string_view secret) {
    const auto target = split_target(request.target);
    if (!target)
        return refuse(400, "malformed request target");
    const auto host = header_value(request, "host");
    // The target can name a host of its own, which must then match as well as the header.
    if (!host || !is_page_host(*host) || (!target->host.empty() && !is_page_host(target->host)))
        return refuse(403, "foreign host");
    const auto origin = header_value(request, "origin");
    // A present Origin must match for every method; a missing one is refused only for POST.
    if (origin ? *origin != PAGE_ORIGIN : request.method == "POST")
        return refuse(403, "foreign origin");
    // Requests without this header pass; browsers send "none" for navigations the user starts.
    if (const auto site = header_value(request, "sec-fetch-site");
        site && *site != "same-origin" && *site != "none")
        return refuse(403, "cross-site request");

    // Handled ahead of the cookie check. The token is handed on without being compared here, and a
    // missing one becomes an empty string.
    if (target->path == START_PATH) {
        if (request.method != "GET")
            return refuse(405, "method not allowed");
        return WebRoute{RouteKind::start,
                        {},
                        {},
                        {},
                        query_value(target->query, "token").value_or(std::string())};
    }
    const auto cookie = header_value(request, "cookie");
    const auto token = cookie ? cookie_value(*cookie, SECRET_COOKIE) : std::nullopt;
    if (!token || !secrets_equal(*token, secret))
        return refuse(403, "missing or wrong secret");

    const std::string& path = target->path;
    if (request.method == "GET") {
        // Only this exact path is special; every other GET becomes an asset request, even one
        // under "/ipc/".
        if (path == "/events")
            return route(RouteKind::events);
        WebRoute asset = route(RouteKind::asset);
        asset.path = path;
        return asset;
    }
    if (request.method != "POST")
        return refuse(405, "method not allowed");
    if (path.starts_with("/ipc/")) {
        const auto name = percent_decode(std::string_view(path).substr(5));
        if (!name || name->empty())
            return refuse(404, "malformed command name");
        WebRoute ipc = route(RouteKind::ipc);
        ipc.name = *name;
        return ipc;
    }
    if (path.starts_with("/plugin/")) {
        // Splitting at the slash before decoding keeps an escaped slash inside its piece:
        // "/plugin/a%2Fb/run" gives the name "a/b" and the command "run".
        const std::string_view rest = std::string_view(path).substr(8);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return refuse(404, "malformed plug-in command");
        const auto plugin = percent_decode(rest.substr(0, slash));
        const auto command = percent_decode(rest.substr(slash + 1));
        if (!plugin || !command || plugin->empty() || command->empty())
            return refuse(404, "malformed plug-in command");
        WebRoute call = route(RouteKind::plugin);
        call.name = *plugin;
        call.command = *command;
        return call;
    }
    return refuse(404, "not found");
}
