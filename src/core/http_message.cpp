/*
 * Reads HTTP/1 requests step by step over llhttp and provides text helpers for targets, cookies,
 * queries and responses. HttpRequestReader::read feeds bytes to the parser, whose callbacks fill
 * the reader's `request_`. The parser pauses after the head and again after the whole message,
 * which moves the phase from head to body to done; take_request then hands the request over and
 * makes the reader ready for the next. The caller must advance its input by the consumed count of
 * each step, since bytes past a pause are left unread. A failure is final: later reads repeat its
 * status.
 */
#include "core/http_message.hpp"

#include <algorithm>
#include <cctype>

#include <llhttp.h>

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool is_token(std::string_view text) {
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// llhttp keeps the address of `settings` and, in `data`, that of the Parser itself, so the object
// must stay where it was built; the reader holds it by unique_ptr.
struct HttpRequestReader::Parser {
    llhttp_t llhttp{};
    llhttp_settings_t settings{};
    HttpRequest* request = nullptr;
    std::string field;
    std::string value;
    int refusal = 0; // a status that a callback chose; llhttp then reports a callback error
    bool after_line_feed = false;

    explicit Parser(HttpRequest& into) : request(&into) {
        llhttp_settings_init(&settings);
        settings.on_message_begin = [](llhttp_t* p) {
            return of(p).begin();
        };
        settings.on_url = [](llhttp_t* p, const char* at, std::size_t n) {
            // llhttp may deliver a URL, name, value or body in several pieces, depending on how
            // the input was split, so these callbacks append.
            of(p).request->target.append(at, n);
            return 0;
        };
        settings.on_header_field = [](llhttp_t* p, const char* at, std::size_t n) {
            of(p).field.append(at, n);
            return 0;
        };
        settings.on_header_value = [](llhttp_t* p, const char* at, std::size_t n) {
            of(p).value.append(at, n);
            return 0;
        };
        settings.on_header_value_complete = [](llhttp_t* p) {
            return of(p).header_done();
        };
        settings.on_headers_complete = [](llhttp_t* p) {
            return of(p).head_done();
        };
        settings.on_body = [](llhttp_t* p, const char* at, std::size_t n) {
            of(p).request->body.append(at, n);
            return 0;
        };
        settings.on_message_complete = [](llhttp_t*) {
            // Stops before a following request, whose bytes stay in the caller's input.
            return static_cast<int>(HPE_PAUSED);
        };
        llhttp_init(&llhttp, HTTP_REQUEST, &settings);
        llhttp.data = this;
    }

    static Parser& of(llhttp_t* p) { return *static_cast<Parser*>(p->data); }

    int begin() {
        *request = HttpRequest{};
        after_line_feed = false;
        field.clear();
        value.clear();
        return 0;
    }

    int refuse(int status) {
        refusal = status;
        // From on_headers_complete, 1 and 2 would tell llhttp to go on without a body, so a
        // refusal has to be -1 rather than just non-zero.
        return -1;
    }

    int header_done() {
        // llhttp lets a space end a field name; the standard does not.
        if (!is_token(field))
            return refuse(400);
        const std::string_view text = trim(value);
        auto [slot, inserted] = request->headers.try_emplace(lower(field));
        field.clear();
        // Repeated fields are joined: "Accept: a" then "Accept: b" gives "a, b", while cookies
        // join with "; ", the separator that cookie_value splits at. A second Host is refused,
        // even with the same value.
        if (!inserted) {
            if (slot->first == "host") {
                value.clear();
                return refuse(400);
            }
            slot->second += slot->first == "cookie" ? "; " : ", ";
        }
        slot->second += text;
        // `text` points into `value`, so this clear must follow the append.
        value.clear();
        return 0;
    }

    int head_done() {
        if (llhttp.http_major != 1 || llhttp.http_minor > 1)
            return refuse(505);
        // Without a transfer coding the declared length is the whole body, so the next check
        // bounds what on_body can append.
        if ((llhttp.flags & F_TRANSFER_ENCODING) != 0)
            return refuse(411);
        if (llhttp.content_length > MAX_BODY_BYTES)
            return refuse(413);
        request->method = llhttp_method_name(static_cast<llhttp_method_t>(llhttp.method));
        return HPE_PAUSED;
    }

    // Obsolete line folding (a header line that begins with a space or tab) passes llhttp; it is
    // refused here, over the raw bytes of the head.
    bool folds(std::string_view bytes) {
        // The flag outlives the call: a line feed that ends one read and a space that starts the
        // next still count as a fold.
        for (const char c : bytes) {
            if (after_line_feed && (c == ' ' || c == '\t'))
                return true;
            after_line_feed = c == '\n';
        }
        return false;
    }

    int status_of(llhttp_errno_t error) const {
        if (refusal != 0)
            return refusal;
        return error == HPE_INVALID_VERSION ? 505 : 400;
    }
};

HttpRequestReader::HttpRequestReader() : parser_(std::make_unique<Parser>(request_)) {}

HttpRequestReader::~HttpRequestReader() = default;

ReadStep HttpRequestReader::read(std::string_view input) {
    if (phase_ == Phase::invalid)
        return ReadStep{ReadState::invalid, 0, status_};
    if (phase_ == Phase::done)
        return ReadStep{};
    const bool in_head = phase_ == Phase::head;
    // The head is fed no further than its limit, so that a byte past the limit is never read.
    const std::string_view fed = in_head ? input.substr(0, MAX_HEAD_BYTES - head_bytes_) : input;
    const llhttp_errno_t error = llhttp_execute(&parser_->llhttp, fed.data(), fed.size());
    // After a pause or an error, llhttp's error position marks where it stopped; after HPE_OK all
    // of `fed` was used.
    const std::size_t consumed =
        error == HPE_OK
            ? fed.size()
            : static_cast<std::size_t>(llhttp_get_error_pos(&parser_->llhttp) - fed.data());
    // Only consumed bytes are checked, as body bytes behind the head may rightly start a line with
    // a space.
    if (in_head && parser_->folds(fed.substr(0, consumed)))
        return fail(400);
    if (error == HPE_PAUSED) {
        // Clears the pause, or the next llhttp_execute would return it again at once.
        llhttp_resume(&parser_->llhttp);
        if (!in_head) {
            phase_ = Phase::done;
            return ReadStep{ReadState::complete, consumed, 0};
        }
        head_bytes_ += consumed;
        // A request without a body passes through this phase too, so `complete` takes at least one
        // more read.
        phase_ = Phase::body;
        return ReadStep{ReadState::head, consumed, 0};
    }
    if (error != HPE_OK)
        return fail(parser_->status_of(error));
    if (in_head) {
        head_bytes_ += consumed;
        // With room for 100 more head bytes and 150 given, 100 are fed; if the head has not ended
        // by then, 100 < 150 gives 431.
        if (consumed < input.size())
            return fail(431);
    }
    return ReadStep{ReadState::more, consumed, 0};
}

ReadStep HttpRequestReader::fail(int status) {
    phase_ = Phase::invalid;
    status_ = status;
    return ReadStep{ReadState::invalid, 0, status};
}

HttpRequest HttpRequestReader::take_request() {
    HttpRequest taken = std::move(request_);
    // The parser still points at this same object, so it is reset in place rather than left in its
    // moved-from state.
    request_ = HttpRequest{};
    head_bytes_ = 0;
    phase_ = Phase::head;
    return taken;
}

bool HttpRequestReader::body_follows() const {
    return parser_->llhttp.content_length > 0 || parser_->llhttp.upgrade != 0;
}

bool HttpRequestReader::keep_alive() const {
    return parser_->llhttp.upgrade == 0 && llhttp_should_keep_alive(&parser_->llhttp) != 0;
}

std::optional<std::string> header_value(const HttpRequest& request, std::string_view name) {
    // header_done stores names in lower case, so pass `name` in lower case.
    auto found = request.headers.find(std::string(name));
    if (found == request.headers.end())
        return std::nullopt;
    return found->second;
}

std::optional<RequestTarget> split_target(std::string_view target) {
    RequestTarget split;
    if (target.substr(0, 7) == "http://") {
        // With `Host:80/a?b=1#c` after the prefix, the host is "host:80", the path "/a" and the
        // query "b=1"; the fragment is dropped.
        std::string_view rest = target.substr(7);
        const std::size_t slash = rest.find('/');
        split.host = lower(rest.substr(0, slash));
        if (split.host.empty() || split.host.find('@') != std::string::npos)
            return std::nullopt;
        target = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    if (target.empty() || target.front() != '/')
        return std::nullopt;
    const std::size_t fragment = target.find('#');
    target = target.substr(0, fragment);
    const std::size_t question = target.find('?');
    split.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
        split.query = std::string(target.substr(question + 1));
    return split;
}

std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name) {
    while (!cookie_header.empty()) {
        const std::size_t end = cookie_header.find(';');
        std::string_view pair = trim(cookie_header.substr(0, end));
        cookie_header =
            end == std::string_view::npos ? std::string_view{} : cookie_header.substr(end + 1);
        const std::size_t equals = pair.find('=');
        // The first match wins, and only the first `=` splits: `a=1; b=2=3` gives "2=3" for b.
        if (equals != std::string_view::npos && trim(pair.substr(0, equals)) == name)
            return std::string(trim(pair.substr(equals + 1)));
    }
    return std::nullopt;
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        const std::size_t equals = pair.find('=');
        // Without `=` the whole pair is the name: `x&y=1` gives an empty string for x but none for
        // z. Values are returned still percent-encoded.
        if (pair.substr(0, equals) == name)
            return equals == std::string_view::npos ? std::string()
                                                    : std::string(pair.substr(equals + 1));
    }
    return std::nullopt;
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        char c = text[index];
        if (c == '%') {
            if (index + 2 >= text.size())
                return std::nullopt;
            const int high = hex_digit(text[index + 1]);
            const int low = hex_digit(text[index + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // `%41` gives 4 * 16 + 1 = 65, the letter A.
            c = static_cast<char>(high * 16 + low);
            index += 2;
        }
        // Tested after decoding, so `%2F` and `%00` are refused like the raw characters.
        if (c == '\0' || c == '/')
            return std::nullopt;
        out += c;
    }
    return out;
}

// Each status that the reader refuses with has a case here; a new one would read "Unknown" in the
// response until it is added.
std::string_view reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

std::string serialize_response(const HttpResponse& response) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      std::string(reason_phrase(response.status)) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // The length is taken from the body here, so `headers` should not carry one of its own.
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
    out += response.body;
    return out;
}
