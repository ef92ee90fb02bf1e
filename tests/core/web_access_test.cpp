/*
 * Tests the access rules that decide whether a request comes from the page and where it goes.
 * page_request builds a request that passes, and the tests then change one thing about it, so a
 * refusal can be traced to that change. route_request returns either a WebRoute or a Refusal;
 * route_of and refusal_status unpack the one that a test expects. The smaller parts, split_target,
 * percent_decode and secrets_equal, are also tested by themselves.
 */
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "core/http_message.hpp"
#include "core/web_access.hpp"

namespace {

constexpr const char* SECRET = "0123456789abcdef0123456789abcdef";

// Header names are stored in lower case here. The other cookie placed before the token means that
// the token must be found by its name, not by its position.
HttpRequest page_request(std::string method, std::string target) {
    HttpRequest request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.headers["host"] = "tessarin.localhost";
    request.headers["cookie"] = std::string("theme=dark; tessarin_token=") + SECRET;
    // The parameter has been moved from by now, so the test reads the member. A GET gets no
    // Origin, which shows that its absence is accepted there.
    if (request.method == "POST")
        request.headers["origin"] = "http://tessarin.localhost";
    return request;
}

// Gives 0 when the request was routed, so one number can stand for both outcomes in the tables.
int refusal_status(const HttpRequest& request) {
    auto routed = route_request(request, SECRET);
    auto* refusal = std::get_if<Refusal>(&routed);
    return refusal ? refusal->status : 0;
}

WebRoute route_of(const HttpRequest& request) {
    auto routed = route_request(request, SECRET);
    // ASSERT_TRUE cannot be used in a function that returns a value, so this records the failure
    // and the next line falls back to an empty route instead of throwing.
    EXPECT_TRUE(std::holds_alternative<WebRoute>(routed));
    return std::holds_alternative<WebRoute>(routed) ? std::get<WebRoute>(routed) : WebRoute{};
}

TEST(RequestTarget, SplitsOriginAndAbsoluteForms) {
    // The host is lowered, the query loses its question mark and the fragment is dropped.
    auto proxied = split_target("http://Tessarin.localhost/index.html?a=1#x");
    ASSERT_TRUE(proxied);
    EXPECT_EQ(proxied->host, "tessarin.localhost");
    EXPECT_EQ(proxied->path, "/index.html");
    EXPECT_EQ(proxied->query, "a=1");
    // An absolute target without a path means the root.
    EXPECT_EQ(split_target("http://tessarin.localhost")->path, "/");
    // A target must start with a slash or with http and a host; a user name before the host is
    // refused as well.
    EXPECT_FALSE(split_target("index.html"));
    EXPECT_FALSE(split_target("http://user@tessarin.localhost/"));
    EXPECT_FALSE(split_target("https://tessarin.localhost/"));
}

TEST(PercentDecode, RefusesEscapesThatCouldChangeThePath) {
    EXPECT_EQ(percent_decode("open%5Fwindows"), "open_windows");
    // %2F would add a slash and so a new path segment, and %00 a NUL. The two cases after that are
    // a cut-off escape and one without hex digits.
    EXPECT_FALSE(percent_decode("a%2Fb"));
    EXPECT_FALSE(percent_decode("a%00"));
    EXPECT_FALSE(percent_decode("a%4"));
    EXPECT_FALSE(percent_decode("a%zz"));
}

TEST(RouteRequest, RoutesThePagesRequests) {
    EXPECT_EQ(route_of(page_request("GET", "/index.html")).path, "/index.html");
    EXPECT_EQ(route_of(page_request("GET", "http://tessarin.localhost/assets/a.js")).path,
              "/assets/a.js");
    EXPECT_EQ(route_of(page_request("GET", "/events")).kind, RouteKind::events);
    // The name is decoded before it is handed on, so %5F arrives as an underscore.
    WebRoute ipc = route_of(page_request("POST", "/ipc/update%5Ftray"));
    EXPECT_EQ(ipc.kind, RouteKind::ipc);
    EXPECT_EQ(ipc.name, "update_tray");
    WebRoute plugin = route_of(page_request("POST", "/plugin/dialog/open"));
    EXPECT_EQ(plugin.kind, RouteKind::plugin);
    EXPECT_EQ(plugin.name, "dialog");
    EXPECT_EQ(plugin.command, "open");
}

TEST(RouteRequest, StartNeedsNoCookieAndCarriesItsToken) {
    HttpRequest start = page_request("GET", "/__start?token=abc");
    start.headers.erase("cookie");
    // The value none is accepted here, while same-site is refused in the table of refusals below.
    start.headers["sec-fetch-site"] = "none";
    WebRoute route = route_of(start);
    EXPECT_EQ(route.kind, RouteKind::start);
    EXPECT_EQ(route.token, "abc");
}

TEST(RouteRequest, RefusesRequestsFromAnyoneButThePage) {
    struct Case {
        // Lambdas without captures convert to this plain function pointer.
        const char* what;
        void (*change)(HttpRequest&);
        int status;
    };
    // The wrong secret has the right length and differs in its last character alone, so a check of
    // length or prefix would let it pass. The 404 and 405 cases keep good headers: they pass the
    // access checks and fail on method or path.
    const Case cases[] = {
        {"no cookie", [](HttpRequest& r) { r.headers.erase("cookie"); }, 403},
        {"wrong secret",
         [](HttpRequest& r) {
             r.headers["cookie"] = "tessarin_token=0123456789abcdef0123456789abcdeX";
         },
         403},
        {"secret prefix", [](HttpRequest& r) { r.headers["cookie"] = "tessarin_token=0123"; }, 403},
        {"empty secret", [](HttpRequest& r) { r.headers["cookie"] = "tessarin_token="; }, 403},
        {"no host", [](HttpRequest& r) { r.headers.erase("host"); }, 403},
        {"foreign host", [](HttpRequest& r) { r.headers["host"] = "evil.localhost"; }, 403},
        {"rebinding host", [](HttpRequest& r) { r.headers["host"] = "127.0.0.1:8080"; }, 403},
        {"foreign absolute target",
         [](HttpRequest& r) { r.target = "http://evil.localhost/ipc/dismiss"; }, 403},
        {"foreign origin", [](HttpRequest& r) { r.headers["origin"] = "http://evil.localhost"; },
         403},
        {"null origin", [](HttpRequest& r) { r.headers["origin"] = "null"; }, 403},
        {"post without origin", [](HttpRequest& r) { r.headers.erase("origin"); }, 403},
        {"cross-site fetch", [](HttpRequest& r) { r.headers["sec-fetch-site"] = "same-site"; },
         403},
        {"other method", [](HttpRequest& r) { r.method = "PUT"; }, 405},
        {"post elsewhere", [](HttpRequest& r) { r.target = "/index.html"; }, 404},
        {"empty command", [](HttpRequest& r) { r.target = "/ipc/"; }, 404},
        {"plug-in without command", [](HttpRequest& r) { r.target = "/plugin/dialog"; }, 404},
    };
    for (const Case& each : cases) {
        // A fresh request for each case keeps one change from leaking into the next.
        HttpRequest request = page_request("POST", "/ipc/dismiss");
        each.change(request);
        EXPECT_EQ(refusal_status(request), each.status) << each.what;
    }
}

TEST(RouteRequest, TakesThePagesHostOnlyWithoutAPortOrWithPort80) {
    struct Case {
        const char* host;
        bool page;
    };
    // Letter case does not matter, but the port must be absent or exactly 80. The entries with
    // 180, an empty port and :80:80 would pass a check that merely looked at the ending or the
    // beginning of the text.
    const Case cases[] = {
        {"tessarin.localhost", true},      {"TESSARIN.localhost", true},
        {"tessarin.localhost:80", true},   {"tessarin.localhost:8080", false},
        {"tessarin.localhost:180", false}, {"tessarin.localhost:81", false},
        {"tessarin.localhost:443", false}, {"tessarin.localhost:0", false},
        {"tessarin.localhost:", false},    {"tessarin.localhost:80:80", false},
        {"tessarin.localhost.:80", false}, {"www.tessarin.localhost:80", false},
    };
    for (const Case& each : cases) {
        // The host is tried in both places. When it stands in the target, the Host header remains
        // the page's own, so a 403 must come from the target.
        for (const bool in_target : {false, true}) {
            HttpRequest request = page_request("POST", "/ipc/dismiss");
            if (in_target)
                request.target = std::string("http://") + each.host + "/ipc/dismiss";
            else
                request.headers["host"] = each.host;
            EXPECT_EQ(refusal_status(request), each.page ? 0 : 403)
                << each.host << (in_target ? " in the target" : " in Host");
        }
    }
}

TEST(RouteRequest, StartAnswersOnlyGet) {
    for (const char* method : {"POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH"}) {
        HttpRequest start = page_request(method, "/__start?token=abc");
        // Without a cookie the answer is still 405 and not 403, so the method decides on this path
        // before any secret is asked for.
        start.headers.erase("cookie");
        EXPECT_EQ(refusal_status(start), 405) << method;
    }
}

TEST(SecretsEqual, ComparesWholeSecrets) {
    EXPECT_TRUE(secrets_equal("abc", "abc"));
    EXPECT_FALSE(secrets_equal("abd", "abc"));
    EXPECT_FALSE(secrets_equal("ab", "abc"));
    // Two empty strings do not count as equal; otherwise an empty cookie would match an empty
    // secret.
    EXPECT_FALSE(secrets_equal("", ""));
}

} // namespace
