/*
 * Checks an incremental HTTP request reader against whole, split and pipelined input. A helper
 * plays the connection: it appends bytes to a buffer, lets the reader consume from the front and
 * collects finished requests until the reader waits for more or reports a fault. The result is
 * flattened to one string, so the same tables of cases serve for whole input and for input cut at
 * different places. Further tests cover the size limits, the pause between head and body, and
 * whether the connection stays open.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/http_message.hpp"

namespace {

// What a reader made of a connection's bytes: the requests it completed, in order, and the
// status of the fault it stopped at (0 when it stopped waiting for more).
struct Reading {
    std::vector<HttpRequest> requests;
    // Requests completed before a fault stay in the list, so a non-zero status can stand beside
    // good requests.
    int status = 0;
};

// Feeds `bytes` to one reader in pieces that end at `cuts` (positions into `bytes`), the rest
// at the end.
Reading read_in_pieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    HttpRequestReader reader;
    Reading reading;
    // Bytes received but not yet consumed. The reader is handed this whole remainder on each call,
    // so an unfinished line must stay here until the rest of it arrives.
    std::string pending;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    // Cuts must be in ascending order and within the input, because each piece runs from the
    // previous end to the next one. With no cuts, this single end makes the whole input one piece.
    ends.push_back(bytes.size());
    for (const std::size_t end : ends) {
        pending.append(bytes.substr(from, end - from));
        from = end;
        // One piece can finish several requests, so reading goes on until the reader asks for
        // more. Stopping after one step would leave a pipelined request unread once the last piece
        // has been added.
        for (;;) {
            const ReadStep step = reader.read(pending);
            // Consumed bytes go before the state is looked at, so the next call starts exactly
            // where this one stopped.
            pending.erase(0, step.consumed);
            // A fault ends the reading for good: later pieces are not fed, as the start of a next
            // request can no longer be told.
            if (step.state == ReadState::invalid) {
                reading.status = step.status;
                return reading;
            }
            // A finished head matches neither this test nor the next, so the loop calls the reader
            // again, possibly with no bytes left. That second call is what completes a request
            // without a body.
            if (step.state == ReadState::complete)
                reading.requests.push_back(reader.take_request());
            if (step.state == ReadState::more)
                break;
        }
    }
    return reading;
}

Reading read_whole(std::string_view bytes) {
    return read_in_pieces(bytes, {});
}

// Header names are expected in lower case and sorted order: X-A, Cookie and E come out as cookie,
// e, x-a. The body size is printed before the body, so a difference in length stands out. Input
// that completes no request gives just the status.
std::string summary(const Reading& reading) {
    std::string out;
    for (const HttpRequest& request : reading.requests) {
        out += request.method + " " + request.target + " [";
        for (const auto& [name, value] : request.headers)
            out += name + "=" + value + ";";
        out += "] " + std::to_string(request.body.size()) + ":" + request.body + "\n";
    }
    return out + "status " + std::to_string(reading.status);
}

// A GET whose head is exactly `size` bytes long.
std::string head_of_size(std::size_t size) {
    // The fixed parts take 49 and 4 bytes, so a size of 100 gets 47 padding bytes. A size below 53
    // would make the unsigned subtraction wrap around to a huge count.
    const std::string start = "GET / HTTP/1.1\r\nHost: tessarin.localhost\r\nX-Pad: ";
    const std::string end = "\r\n\r\n";
    return start + std::string(size - start.size() - end.size(), 'p') + end;
}

// The announced length and the bytes sent are separate, so a body can be declared too large
// without building it.
std::string post_with_body(std::size_t length, std::size_t sent) {
    return "POST /ipc/icon HTTP/1.1\r\nHost: tessarin.localhost\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n" + std::string(sent, 'b');
}

struct Case {
    const char* what;
    std::string bytes;
    std::string expected; // summary of the reading
};

// The table is built on the first call and shared by later ones; a test that wants to extend it
// must copy it. Each row ends with status 0, including the one whose second request is cut short:
// that request is pending and not a fault.
const std::vector<Case>& valid_cases() {
    static const std::vector<Case> cases = {
        {"plain GET", "GET /index.html HTTP/1.1\r\nHost: tessarin.localhost\r\n\r\n",
         "GET /index.html [host=tessarin.localhost;] 0:\nstatus 0"},
        {"proxy request",
         "GET http://tessarin.localhost/assets/a.js HTTP/1.1\r\nHost: tessarin.localhost\r\n\r\n",
         "GET http://tessarin.localhost/assets/a.js [host=tessarin.localhost;] 0:\nstatus 0"},
        {"POST with a body",
         "POST /ipc/icon HTTP/1.1\r\nContent-Length: 12\r\nContent-Type: application/json\r\n\r\n"
         "{\"path\":\"C\"}",
         "POST /ipc/icon [content-length=12;content-type=application/json;] 12:{\"path\":\"C\"}\n"
         "status 0"},
        {"repeated names joined, cookies with semicolons, values trimmed",
         "GET / HTTP/1.1\r\nX-A: 1\r\nx-a:2  \r\nCookie: a=1\r\nCOOKIE: b=2\r\nE:\r\n\r\n",
         "GET / [cookie=a=1; b=2;e=;x-a=1, 2;] 0:\nstatus 0"},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", "GET / [] 0:\nstatus 0"},
        {"empty line before the request", "\r\nGET / HTTP/1.1\r\n\r\n", "GET / [] 0:\nstatus 0"},
        {"three requests in a row, answered in order",
         "GET /a HTTP/1.1\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyzGET /c "
         "HTTP/1.1\r\n\r\n",
         "GET /a [] 0:\nPOST /b [content-length=3;] 3:xyz\nGET /c [] 0:\nstatus 0"},
        {"bare LF ends of a head without headers, as the standard lets a server read them",
         "GET / HTTP/1.1\n\n", "GET / [] 0:\nstatus 0"},
        {"a request and the start of the next", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nHo",
         "GET /a [] 0:\nstatus 0"},
    };
    return cases;
}

// Which status wins matters here. Content-Length together with Transfer-Encoding gives 400 in
// either order, while Transfer-Encoding alone gives 411, even for a well-formed chunked body. An
// unsupported version gives 505. The last row shows that a good request is still delivered when
// the one behind it is refused.
const std::vector<Case>& malformed_cases() {
    static const std::vector<Case> cases = {
        {"no target or version", "GET\r\n\r\n", "status 400"},
        {"unknown method", "FETCH / HTTP/1.1\r\n\r\n", "status 400"},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", "status 505"},
        {"HTTP/0.9", "GET / HTTP/0.9\r\n\r\n", "status 505"},
        {"HTTP/1.2", "GET / HTTP/1.2\r\n\r\n", "status 505"},
        {"control byte in the target", "GET /\x01 HTTP/1.1\r\n\r\n", "status 400"},
        {"header line without a colon", "GET / HTTP/1.1\r\nNo colon here\r\n\r\n", "status 400"},
        {"space before the colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", "status 400"},
        {"control byte in a value", "GET / HTTP/1.1\r\nX: a\x01\r\n\r\n", "status 400"},
        {"obsolete line folding", "GET / HTTP/1.1\r\nX: a\r\n folded\r\n\r\n", "status 400"},
        {"folding with a tab", "GET / HTTP/1.1\r\nX: a\r\n\tfolded\r\n\r\n", "status 400"},
        {"bare LF line ends", "GET / HTTP/1.1\nHost: tessarin.localhost\n\n", "status 400"},
        {"one bare LF among CRLFs", "GET / HTTP/1.1\r\nHost: a\nX: b\r\n\r\n", "status 400"},
        {"Content-Length not a number", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n",
         "status 400"},
        {"Content-Length with a sign", "POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\na",
         "status 400"},
        {"two Content-Lengths",
         "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\na", "status 400"},
        {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "status 400"},
        {"Content-Length and Transfer-Encoding",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\nabc",
         "status 400"},
        {"Transfer-Encoding and Content-Length",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\nabc",
         "status 400"},
        {"chunked body",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "status 411"},
        {"other transfer coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n",
         "status 411"},
        {"body too long for its limit", post_with_body(MAX_BODY_BYTES + 1, 0), "status 413"},
        {"a good request, then a bad one", "GET /a HTTP/1.1\r\n\r\nGET / HTTP/7.0\r\n\r\n",
         "GET /a [] 0:\nstatus 505"},
    };
    return cases;
}

TEST(HttpRequestReader, ReadsValidAndPipelinedRequests) {
    for (const Case& each : valid_cases())
        EXPECT_EQ(summary(read_whole(each.bytes)), each.expected) << each.what;
}

TEST(HttpRequestReader, RefusesEachMalformedKind) {
    for (const Case& each : malformed_cases())
        EXPECT_EQ(summary(read_whole(each.bytes)), each.expected) << each.what;
}

// The outcome must depend on the bytes and not on how the network delivered them, so cuts also
// fall inside line ends, header names and bodies.
TEST(HttpRequestReader, ReadsTheSameWhereverTheBytesAreSplit) {
    std::vector<Case> cases = valid_cases();
    const auto& malformed = malformed_cases();
    cases.insert(cases.end(), malformed.begin(), malformed.end());
    for (const Case& each : cases) {
        // Cutting at 0 or at the full size makes one piece empty, which also covers a read that
        // brings no new bytes.
        for (std::size_t cut = 0; cut <= each.bytes.size(); ++cut)
            EXPECT_EQ(summary(read_in_pieces(each.bytes, {cut})), each.expected)
                << each.what << ", cut at " << cut;
        std::vector<std::size_t> every_byte;
        // The final position is left out because read_in_pieces adds it itself.
        for (std::size_t cut = 1; cut < each.bytes.size(); ++cut)
            every_byte.push_back(cut);
        EXPECT_EQ(summary(read_in_pieces(each.bytes, every_byte)), each.expected)
            << each.what << ", one byte at a time";
    }
}

TEST(HttpRequestReader, HoldsTheLimitsAtTheBoundaryAndOneBytePast) {
    struct Limit {
        const char* what;
        std::string bytes;
        std::size_t requests;
        int status;
    };
    // For the unended heads, a head four bytes over the limit is built and cut back, which removes
    // its closing CRLF CRLF. At the limit the reader still waits; with one byte more it must
    // refuse without having seen an end. The rows with a second head show that the limit applies
    // to each head separately, not to the connection's total.
    const Limit cases[] = {
        {"head of the limit", head_of_size(MAX_HEAD_BYTES), 1, 0},
        {"head one byte past", head_of_size(MAX_HEAD_BYTES + 1), 0, 431},
        {"unended head of the limit", head_of_size(MAX_HEAD_BYTES + 4).substr(0, MAX_HEAD_BYTES), 0,
         0},
        {"unended head one byte past",
         head_of_size(MAX_HEAD_BYTES + 4).substr(0, MAX_HEAD_BYTES + 1), 0, 431},
        {"second head of the limit", "GET / HTTP/1.1\r\n\r\n" + head_of_size(MAX_HEAD_BYTES), 2, 0},
        {"second head one byte past", "GET / HTTP/1.1\r\n\r\n" + head_of_size(MAX_HEAD_BYTES + 1),
         1, 431},
        {"body of the limit", post_with_body(MAX_BODY_BYTES, MAX_BODY_BYTES), 1, 0},
        {"body one byte past, refused on its head alone", post_with_body(MAX_BODY_BYTES + 1, 0), 0,
         413},
    };
    for (const Limit& each : cases) {
        for (const bool bytewise : {false, true}) {
            std::vector<std::size_t> cuts;
            // Only the first 39,999 positions become cuts and the rest arrives as one piece, which
            // keeps a body of the maximum size from needing a read per byte. When bytewise is
            // false the list stays empty.
            for (std::size_t cut = 1; bytewise && cut < each.bytes.size() && cut < 40000; ++cut)
                cuts.push_back(cut);
            const Reading reading = read_in_pieces(each.bytes, cuts);
            EXPECT_EQ(reading.requests.size(), each.requests) << each.what << bytewise;
            EXPECT_EQ(reading.status, each.status) << each.what << bytewise;
        }
    }
    // The table checks counts and statuses only, so the content of a full-size body is compared
    // here.
    const Reading body = read_whole(post_with_body(MAX_BODY_BYTES, MAX_BODY_BYTES));
    // An assertion that stops the test is needed here, since the next line indexes the first
    // request.
    ASSERT_EQ(body.requests.size(), 1u);
    EXPECT_EQ(body.requests[0].body, std::string(MAX_BODY_BYTES, 'b'));
}

// The reader pauses between head and body, giving its caller a chance to refuse a request by its
// target or headers. By then the head is consumed and readable through request(), while the five
// body bytes are left untouched.
TEST(HttpRequestReader, StopsAfterTheHeadSoThatItCanBeCheckedBeforeTheBody) {
    HttpRequestReader reader;
    std::string bytes = post_with_body(5, 5);
    const ReadStep head = reader.read(bytes);
    ASSERT_EQ(head.state, ReadState::head);
    EXPECT_EQ(head.consumed, bytes.size() - 5);
    EXPECT_EQ(reader.request().target, "/ipc/icon");
    EXPECT_EQ(reader.request().body, "");
    EXPECT_TRUE(reader.body_follows());
    EXPECT_TRUE(reader.keep_alive());
    // The caller has to drop the consumed bytes itself; passing the head again would make it count
    // as body.
    const ReadStep body = reader.read(std::string_view(bytes).substr(head.consumed));
    EXPECT_EQ(body.state, ReadState::complete);
    EXPECT_EQ(reader.take_request().body, "bbbbb");
    // Taking the request leaves the reader ready for the next one: no head is under way until the
    // "G" below arrives.
    EXPECT_FALSE(reader.head_started());
    EXPECT_EQ(reader.read("G").state, ReadState::more);
    EXPECT_TRUE(reader.head_started());
}

// HTTP/1.1 stays open unless told to close, and HTTP/1.0 closes unless told to stay. A
// Content-Length of 0 counts as no body. CONNECT and upgrade requests report that something
// follows although they declare no length, and do not keep the connection for further requests.
TEST(HttpRequestReader, TellsWhetherTheConnectionGoesOn) {
    struct Head {
        const char* head;
        bool body_follows;
        bool keep_alive;
    };
    const Head cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", false, true},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false, false},
        {"GET / HTTP/1.0\r\n\r\n", false, false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false, true},
        {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", false, true},
        {"CONNECT tessarin.localhost:443 HTTP/1.1\r\n\r\n", true, false},
        {"GET / HTTP/1.1\r\nConnection: upgrade\r\nUpgrade: websocket\r\n\r\n", true, false},
    };
    for (const Head& each : cases) {
        // Each row needs its own reader, because the previous one is left paused after its head.
        HttpRequestReader reader;
        ASSERT_EQ(reader.read(each.head).state, ReadState::head) << each.head;
        EXPECT_EQ(reader.body_follows(), each.body_follows) << each.head;
        EXPECT_EQ(reader.keep_alive(), each.keep_alive) << each.head;
    }
}

} // namespace
