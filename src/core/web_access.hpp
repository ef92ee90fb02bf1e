#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/http_message.hpp"

// Who may talk to the loopback web view, and what a request asks of it. Every request must be
// addressed to the page's own host; a request that carries an Origin must come from the page's
// own origin (POST must carry it); and every request but the start navigation must carry the
// process's secret in its cookie.

inline constexpr std::string_view PAGE_HOST = "tessarin.localhost";
inline constexpr std::string_view PAGE_ORIGIN = "http://tessarin.localhost";
inline constexpr std::string_view SECRET_COOKIE = "tessarin_token";
inline constexpr std::string_view START_PATH = "/__start";

enum class RouteKind { start, asset, ipc, plugin, events };

struct WebRoute {
    RouteKind kind = RouteKind::asset;
    std::string path;    // asset: the request path
    std::string name;    // ipc: the command; plugin: the plug-in's name
    std::string command; // plugin: the plug-in's command
    std::string token;   // start: the token the navigation carried
};

struct Refusal {
    int status = 403;
    std::string reason;
};

std::variant<WebRoute, Refusal> route_request(const HttpRequest& request, std::string_view secret);

// Compares two secrets in time that depends only on their lengths.
bool secrets_equal(std::string_view given, std::string_view expected);
