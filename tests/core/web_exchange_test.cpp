/*
 * Drives WebExchange, which turns the bytes of one connection into a series of steps: read more,
 * answer directly, or handle a routed request. The caller owns the pending buffer and appends to
 * it, and next takes from it the bytes it has used. The actions helper plays that caller and
 * writes the steps down as text, so whole conversations can be compared as strings. The tests
 * cover the order of answers, refusal before a body arrives, and the times at which the limit for
 * a head runs.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/web_exchange.hpp"

namespace {

constexpr const char* SECRET = "0123456789abcdef0123456789abcdef";

const std::string PAGE =
    "Host: tessarin.localhost\r\nCookie: tessarin_token=" + std::string(SECRET) + "\r\n";
// PAGE must be defined above this line, since both strings are built at start-up in the order they
// are written.
const std::string PAGE_POST = PAGE + "Origin: http://tessarin.localhost\r\n";

// The actions that one exchange takes over `bytes`, fed `piece` bytes at a time (all at once for
// 0), until it closes or waits for more: "answer STATUS" (with " close" when it closes),
// "handle KIND TARGET BODY_LENGTH" (with " close" when the connection ends after it) and
// "read" when it waits.
std::string actions(std::string_view bytes, std::size_t piece = 0) {
    WebExchange exchange(SECRET);
    std::string pending;
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const ExchangeStep step = exchange.next(pending);
        if (step.action == ExchangeAction::read) {
            // Everything has been fed and the exchange still wants more, so the conversation ends
            // here. Empty input gives "read" at once.
            if (from == bytes.size())
                return out + "read";
            const std::size_t n = piece == 0 ? bytes.size() : piece;
            // substr stops at the end of the bytes, and std::min does the same for the position;
            // without it the position could pass the size and the equality test above would never
            // hold.
            pending.append(bytes.substr(from, n));
            from = std::min(bytes.size(), from + n);
            continue;
        }
        if (step.action == ExchangeAction::answer) {
            out += "answer " + std::to_string(step.response.status);
            if (closes_connection(step.response))
                return out + " close";
            out += "; ";
            continue;
        }
        // The kind is printed as its number: in the table 0 is the start navigation, 1 a page
        // file, 2 an ipc call and 4 the event stream. Reordering RouteKind changes the expected
        // strings.
        out += "handle " + std::to_string(static_cast<int>(step.route.kind)) + " " +
               step.request.target + " " + std::to_string(step.request.body.size());
        if (!step.keep_alive)
            return out + " close";
        out += "; ";
    }
}

TEST(WebExchange, AnswersEachRequestOfTheConnectionInOrder) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
    };
    const std::string big_body(200000, 'x');
    // Refusals differ in what happens to the connection. A 404 or 405 for a request with the
    // secret leaves it open, and a body is dropped first: after PUT the five bytes abcde must go,
    // or they would be read as the start of the next GET. Malformed requests, CONNECT and failed
    // access checks close it, so whatever follows them in the bytes gets no answer. An unknown
    // file is not refused here but handed on as a route.
    const Case cases[] = {
        {"a page call",
         "POST /ipc/dismiss HTTP/1.1\r\n" + PAGE_POST + "Content-Length: 2\r\n\r\n{}",
         "handle 2 /ipc/dismiss 2; read"},
        {"pipelined calls and assets",
         "GET /index.html HTTP/1.1\r\n" + PAGE + "\r\nPOST /ipc/a HTTP/1.1\r\n" + PAGE_POST +
             "Content-Length: 1\r\n\r\n1GET /events HTTP/1.1\r\n" + PAGE + "\r\n",
         "handle 1 /index.html 0; handle 2 /ipc/a 1; handle 4 /events 0; read"},
        {"the start navigation without a cookie",
         "GET /__start?token=t HTTP/1.1\r\nHost: tessarin.localhost\r\n\r\n",
         "handle 0 /__start?token=t 0; read"},
        {"a missing asset keeps the connection",
         "GET /nothing HTTP/1.1\r\n" + PAGE + "\r\nGET / HTTP/1.1\r\n" + PAGE + "\r\n",
         "handle 1 /nothing 0; handle 1 / 0; read"},
        {"another method without a body keeps it",
         "DELETE / HTTP/1.1\r\n" + PAGE + "\r\nGET / HTTP/1.1\r\n" + PAGE + "\r\n",
         "answer 405; handle 1 / 0; read"},
        {"another method with a body is answered after it, and the connection goes on",
         "PUT / HTTP/1.1\r\n" + PAGE + "Content-Length: 5\r\n\r\nabcdeGET / HTTP/1.1\r\n" + PAGE +
             "\r\n",
         "answer 405; handle 1 / 0; read"},
        {"a malformed command name with a body",
         "POST /ipc/a%2Fb HTTP/1.1\r\n" + PAGE_POST +
             "Content-Length: 2\r\n\r\n{}GET / HTTP/1.1\r\n" + PAGE + "\r\n",
         "answer 404; handle 1 / 0; read"},
        {"a tunnel request closes it",
         "CONNECT tessarin.localhost:443 HTTP/1.1\r\nHost: tessarin.localhost:443\r\n\r\n",
         "answer 400 close"},
        {"Connection: close ends it after the answer",
         "GET / HTTP/1.1\r\n" + PAGE + "Connection: close\r\n\r\nGET / HTTP/1.1\r\n\r\n",
         "handle 1 / 0 close"},
        {"a malformed request after a good one",
         "GET / HTTP/1.1\r\n" + PAGE + "\r\nGET / HTTP/1.1\r\nX : y\r\n\r\n",
         "handle 1 / 0; answer 400 close"},
        {"a refusal of the access checks closes the connection even without a body",
         "GET /index.html HTTP/1.1\r\nHost: tessarin.localhost\r\n\r\nGET / HTTP/1.1\r\n" + PAGE +
             "\r\n",
         "answer 403 close"},
        {"a call with a big body",
         "POST /ipc/icon HTTP/1.1\r\n" + PAGE_POST + "Content-Length: 200000\r\n\r\n" + big_body,
         "handle 2 /ipc/icon 200000; read"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(actions(each.bytes), each.expected) << each.what;
        // The same steps must come out wherever the bytes are split. The big body makes this more
        // than 200,000 calls of next, so work that grows with the buffered length on each call
        // would slow the test badly.
        EXPECT_EQ(actions(each.bytes, 1), each.expected) << each.what << ", byte by byte";
    }
}

TEST(WebExchange, RefusesOnTheHeadWithoutReadingTheBody) {
    struct Case {
        const char* what;
        std::string head;
    };
    // Announces 1 MiB of body that is never sent in full, so an exchange that waited for it would
    // end in "read" instead of the 403.
    const std::string length = "Content-Length: 1048576\r\n";
    const Case cases[] = {
        {"no secret", "POST /ipc/launch HTTP/1.1\r\nHost: tessarin.localhost\r\n"
                      "Origin: http://tessarin.localhost\r\n" +
                          length},
        {"wrong secret", "POST /ipc/launch HTTP/1.1\r\nHost: tessarin.localhost\r\n"
                         "Origin: http://tessarin.localhost\r\n"
                         "Cookie: tessarin_token=0123456789abcdef0123456789abcdeX\r\n" +
                             length},
        {"foreign host", "POST /ipc/launch HTTP/1.1\r\nHost: evil.example\r\n"
                         "Origin: http://tessarin.localhost\r\nCookie: tessarin_token=" +
                             std::string(SECRET) + "\r\n" + length},
        {"page host at another port",
         "POST /ipc/launch HTTP/1.1\r\nHost: tessarin.localhost:8080\r\n"
         "Origin: http://tessarin.localhost\r\nCookie: tessarin_token=" +
             std::string(SECRET) + "\r\n" + length},
        {"foreign origin", "POST /ipc/launch HTTP/1.1\r\nHost: tessarin.localhost\r\n"
                           "Origin: http://evil.example\r\nCookie: tessarin_token=" +
                               std::string(SECRET) + "\r\n" + length},
        {"cross-site fetch",
         "POST /ipc/launch HTTP/1.1\r\n" + PAGE_POST + "Sec-Fetch-Site: cross-site\r\n" + length},
        {"a GET with a body and no secret",
         "GET /index.html HTTP/1.1\r\nHost: tessarin.localhost\r\n" + length},
    };
    for (const Case& each : cases) {
        // Only the head arrives: the answer must not wait for the body.
        EXPECT_EQ(actions(each.head + "\r\n"), "answer 403 close") << each.what;
        // Pieces of seven bytes cut header names and values at varying places.
        EXPECT_EQ(actions(each.head + "\r\n", 7), "answer 403 close") << each.what;
        // Body bytes that came along with the head must not be taken for another request: there is
        // one answer and then the end.
        EXPECT_EQ(actions(each.head + "\r\n" + std::string(100, 'b')), "answer 403 close")
            << each.what;
    }
}

TEST(WebExchange, RunsTheHeadTimeWhileAHeadIsAwaited) {
    // One exchange is followed through several requests, because the result depends on what the
    // connection has shown so far. Each assignment to pending stands for newly arrived bytes.
    WebExchange exchange(SECRET);
    std::string pending;
    EXPECT_TRUE(exchange.head_time_runs()) << "a new connection";
    pending = "GET /__start?token=t HTTP/1.1\r\nHost: tessarin.localhost\r\n\r\n";
    ASSERT_EQ(exchange.next(pending).action, ExchangeAction::handle);
    EXPECT_TRUE(exchange.head_time_runs()) << "after the start navigation, which has no secret";
    // Four bytes are announced and two are here. The exchange takes these two, so replacing
    // pending by two more completes the body.
    pending = "POST /ipc/a HTTP/1.1\r\n" + PAGE_POST + "Content-Length: 4\r\n\r\n{}";
    ASSERT_EQ(exchange.next(pending).action, ExchangeAction::read);
    EXPECT_FALSE(exchange.head_time_runs()) << "the body of a request with the secret";
    pending = "{}";
    ASSERT_EQ(exchange.next(pending).action, ExchangeAction::handle);
    // An idle connection that has shown the secret may wait without a limit.
    EXPECT_FALSE(exchange.head_time_runs()) << "waiting for the next request of the page";
    // A single byte is enough to count as the start of a head.
    pending = "G";
    ASSERT_EQ(exchange.next(pending).action, ExchangeAction::read);
    EXPECT_TRUE(exchange.head_time_runs()) << "once the page's next head has begun";

    // A new exchange starts without a known secret. This request has a body to wait for, unlike
    // the start navigation above, and the limit goes on through it.
    WebExchange start(SECRET);
    pending =
        "GET /__start?token=t HTTP/1.1\r\nHost: tessarin.localhost\r\nContent-Length: 9\r\n\r\n";
    ASSERT_EQ(start.next(pending).action, ExchangeAction::read);
    EXPECT_TRUE(start.head_time_runs()) << "the body of a request without the secret";

    // Here the secret is right but the path is not, so the body is read merely to be thrown away,
    // and the limit covers that too.
    WebExchange page(SECRET);
    pending = "POST /nowhere HTTP/1.1\r\n" + PAGE_POST + "Content-Length: 9\r\n\r\n";
    ASSERT_EQ(page.next(pending).action, ExchangeAction::read);
    EXPECT_TRUE(page.head_time_runs()) << "the dropped body of a refused request";
}

} // namespace
