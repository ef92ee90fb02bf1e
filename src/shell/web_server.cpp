#include "shell/web_server.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <variant>

#include <asio.hpp>

#include "core/asset_table.hpp"
#include "core/http_message.hpp"
#include "core/web_access.hpp"
#include "core/web_exchange.hpp"
#include "core/web_responses.hpp"
#include "shell/app_manifest.hpp"
#include "shell/secret.hpp"
#include "shell/thread_stack.hpp"

namespace {

using asio::ip::tcp;

// A failed answer becomes a 400 with its text. A good one is sent as it stands under a JSON
// content type, so its text must already be JSON.
HttpResponse answer_response(const Answer& answer) {
    if (!answer.ok)
        return text_response(400, answer.text);
    HttpResponse response;
    response.headers["Content-Type"] = "application/json";
    response.body = answer.text;
    return response;
}

class Server;

// One accepted connection: requests one at a time, then either responses or an event stream.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(Server& server, tcp::socket socket, std::string_view secret)
        : server_(server), socket_(std::move(socket)), head_timer_(socket_.get_executor()),
          exchange_(secret) {}

    // The connection must already be held by a shared_ptr, since the reads and writes begun from
    // here call shared_from_this.
    void start() { advance(); }
    // Sends the answer of the request in hand; the next request is read after it.
    void answer(HttpResponse response);
    // Joins the queue behind bytes still being written, so frames go out whole and in order.
    void send_event(const std::string& frame) { send(frame, false); }
    // With then_read the next request is looked for once these bytes are written. Must run on the
    // server's thread.
    void send(std::string bytes, bool then_read);
    // An event stream reads no more requests; what arrives is dropped, and only its end is
    // watched for, so that a stream the browser closed gives its place back at once.
    void watch_end() { drain(); }
    // May be called again on a closed connection, as errors are ignored. A read or write still
    // under way completes with an error, and its handler then lets go of the connection.
    void close() {
        asio::error_code ignored;
        head_timer_.cancel();
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

  private:
    void advance();
    void read_more();
    void write_next();
    void follow_head_time();
    void linger();
    void drain();

    Server& server_;
    // Declared before head_timer_, which takes its executor from it during construction.
    tcp::socket socket_;
    asio::steady_timer head_timer_;
    WebExchange exchange_;
    std::string pending_; // bytes read and not yet taken by the exchange
    std::array<char, 8192> chunk_{};
    // Each entry pairs bytes with the then_read flag of send. The front entry is the one being
    // written and must stay until the write completes; adding at the back of a deque does not move
    // it.
    std::deque<std::pair<std::string, bool>> outgoing_;
    // True while a write is under way. Two writes at once could mix their bytes on the socket.
    bool writing_ = false;
    bool reading_ = false;
    // Once set, no further request is taken; what is queued is still written, and then the
    // connection lingers.
    bool closing_ = false;
    // Kept from the request because a command's answer comes later, when the request is no longer
    // at hand.
    bool close_after_answer_ = false;
    bool head_timer_runs_ = false;
    unsigned head_timer_round_ = 0; // tells a stale expiry from the one of the running round
};

class Server final : public WebServer {
  public:
    Server(const AppManifest& manifest, WebServerRoutes routes, std::string secret,
           std::string start_token)
        : assets_(manifest.assets), policy_(manifest.content_security_policy),
          permissions_(manifest.resolved_permissions), routes_(std::move(routes)),
          secret_(std::move(secret)), start_token_(std::move(start_token)) {}

    // Joins the thread before the members it uses are destroyed.
    ~Server() override { stop(); }

    Status listen() {
        asio::error_code error;
        // Port 0 lets the system pick a free port, which is read back below. port_ is set before
        // the thread starts and not changed afterwards, so it is read without a lock.
        const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
        acceptor_.open(endpoint.protocol(), error);
        if (!error)
            acceptor_.bind(endpoint, error);
        if (!error)
            acceptor_.listen(asio::socket_base::max_listen_connections, error);
        if (error)
            return Error{"the web view server cannot listen on 127.0.0.1: " + error.message()};
        port_ = acceptor_.local_endpoint().port();
        // The first accept is queued before the thread starts: run returns at once when there is
        // no work.
        accept();
        thread_ = std::thread([this] {
            release_unused_stack();
            io_.run();
        });
        return success();
    }

    std::uint16_t port() const override { return port_; }

    std::string start_url() const override {
        std::lock_guard lock(start_mutex_);
        return std::string(PAGE_ORIGIN) + std::string(START_PATH) + "?token=" + start_token_;
    }

    // When no new token can be made, the old one and its used flag stay as they were.
    Result<std::string> renew_start_url() override {
        auto token = random_secret();
        if (!token)
            return Error{token.error()};
        {
            std::lock_guard lock(start_mutex_);
            // Token and flag change under one lock, so a start request cannot see the new token
            // with the old token's flag.
            start_token_ = std::move(token.value());
            start_used_ = false;
        }
        // The lock is released by now; start_url takes the same mutex, which is not recursive.
        return start_url();
    }

    void emit(std::string event, std::string payload_json) override {
        // The empty line ends the event: tick with payload 5 goes out as "event: tick", "data: 5"
        // and an empty line. Name and payload must each be a single line, as a line break would
        // end the field.
        std::string frame = "event: " + event + "\ndata: " + payload_json + "\n\n";
        // streams_ belongs to the server's thread, so the frame is posted there. With no stream
        // open the event is dropped, not kept for later.
        asio::post(io_, [this, frame = std::move(frame)] {
            // Asio does not run a completion handler inside the call that starts the operation, so
            // no stream is erased from the set during this loop.
            for (const auto& stream : streams_)
                stream->send_event(frame);
        });
    }

    void stop() override {
        // Once only, since the destructor calls stop again after an explicit one. Sockets are
        // closed on the thread that uses them, and stopping io_ comes last so that the closing is
        // done before run returns.
        std::call_once(stopped_, [this] {
            asio::post(io_, [this] {
                asio::error_code ignored;
                acceptor_.close(ignored);
                for (const auto& stream : streams_)
                    stream->close();
                streams_.clear();
                for (const auto& weak : connections_)
                    if (auto connection = weak.lock())
                        connection->close();
                io_.stop();
            });
        });
        // A thread cannot join itself, and after a failed listen there is no thread to join.
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
            thread_.join();
    }

    // Answers one complete request: a response to send, or none when the answer comes later
    // (commands) or the connection became an event stream.
    std::optional<HttpResponse> handle(const std::shared_ptr<Connection>& connection,
                                       const WebRoute& route, const HttpRequest& request);

    asio::io_context& io() { return io_; }
    // Drops the server's strong reference to an event stream; for other connections it does
    // nothing. The caller's own pointer keeps the connection alive for the rest of its handler.
    void forget(const std::shared_ptr<Connection>& connection) { streams_.erase(connection); }

  private:
    // One accept is outstanding at a time, and each outcome but the closing of the acceptor
    // arranges the next.
    void accept() {
        acceptor_.async_accept([this](asio::error_code error, tcp::socket socket) {
            // Only closing the acceptor ends accepting; a failed accept of one client must not
            // leave the page without a server.
            if (error == asio::error::operation_aborted || !acceptor_.is_open())
                return;
            if (error) {
                accept_later();
                return;
            }
            accept_delay_ = {};
            // Entries of ended connections are cleared first, so that the limit counts only live
            // ones. A client over the limit is closed without an answer.
            std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
            if (connections_.size() >= MAX_OPEN_CONNECTIONS) {
                asio::error_code ignored;
                socket.close(ignored);
                accept();
                return;
            }
            auto connection = std::make_shared<Connection>(*this, std::move(socket), secret_);
            connections_.insert(connection);
            connection->start();
            accept();
        });
    }

    // A failed accept (out of handles, for instance) tends to fail again at once: accepting
    // waits, longer after each failure up to a second, while the open connections are served.
    void accept_later() {
        constexpr std::chrono::milliseconds first{10};
        constexpr std::chrono::milliseconds longest{1000};
        // The waits run 10, 20, 40, 80, 160, 320 and 640 ms and then stay at 1000, as 1280 is
        // capped. A successful accept sets the delay back to zero.
        accept_delay_ = accept_delay_ == std::chrono::milliseconds{}
                            ? first
                            : std::min(accept_delay_ * 2, longest);
        accept_timer_.expires_after(accept_delay_);
        accept_timer_.async_wait([this](asio::error_code error) {
            if (!error && acceptor_.is_open())
                accept();
        });
    }

    // A command absent from the table is refused, just like one whose entry does not name this
    // window.
    bool permitted(const std::string& command) const {
        auto found = permissions_.find(command);
        return found != permissions_.end() && found->second.contains(routes_.page_window);
    }

    // The call of a command request, or the refusal of a body that cannot be read.
    std::variant<CommandCall, HttpResponse> make_call(const std::shared_ptr<Connection>& connection,
                                                      std::string name,
                                                      const HttpRequest& request) {
        auto payload = call_payload(request);
        if (auto* refusal = std::get_if<HttpResponse>(&payload))
            return std::move(*refusal);
        CommandCall call;
        call.command = std::move(name);
        call.arguments = std::move(std::get<CallPayload>(payload).arguments);
        call.bytes_payload = std::get<CallPayload>(payload).bytes_payload;
        // The reply holds the connection open until the answer is written.
        call.reply = CommandReply([this, connection](Answer answer) {
            // A reply may come from another thread, while the connection may be touched only on
            // the server's.
            asio::post(io_, [connection, answer = std::move(answer)] {
                connection->answer(answer_response(answer));
            });
        });
        return call;
    }

    // Declared before the acceptor and the timer built on it, so that it is destroyed after them.
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    asio::steady_timer accept_timer_{io_};
    std::chrono::milliseconds accept_delay_{};
    std::thread thread_;
    std::once_flag stopped_;
    std::uint16_t port_ = 0;
    std::shared_ptr<const AssetTable> assets_;
    std::string policy_;
    std::map<std::string, std::set<std::string>> permissions_;
    WebServerRoutes routes_;
    std::string secret_;
    mutable std::mutex start_mutex_; // the start token is renewed on the event loop's thread
    std::string start_token_;
    bool start_used_ = false;
    // These strong references keep a stream known to emit until its peer goes or the server stops.
    // Used on the server's thread only.
    std::set<std::shared_ptr<Connection>> streams_;
    // Weak, so that counting a connection does not keep it alive. Ordering by owner stays stable
    // after a connection has expired, as the set needs.
    std::set<std::weak_ptr<Connection>, std::owner_less<>> connections_;
};

std::optional<HttpResponse> Server::handle(const std::shared_ptr<Connection>& connection,
                                           const WebRoute& route, const HttpRequest& request) {
    switch (route.kind) {
    case RouteKind::start: {
        std::lock_guard lock(start_mutex_);
        return start_response(route.token, start_token_, secret_, start_used_);
    }
    case RouteKind::asset:
        return asset_response(assets_.get(), route.path, policy_);
    case RouteKind::events:
        if (!permitted("plugin:event|listen"))
            return text_response(403, "event.listen not allowed on window \"" +
                                          routes_.page_window + "\"");
        // The head gives no length, so the stream lasts until the connection closes. It is queued
        // before the connection joins streams_, which puts it ahead of the first event.
        connection->send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                         "Cache-Control: no-store\r\nConnection: keep-alive\r\n\r\n",
                         false);
        streams_.insert(connection);
        connection->watch_end();
        return std::nullopt;
    case RouteKind::ipc: {
        auto call = make_call(connection, route.name, request);
        if (auto* refusal = std::get_if<HttpResponse>(&call))
            return std::move(*refusal);
        // Nothing is read while the command runs: the next request is looked at once the reply has
        // been written.
        routes_.on_command(std::move(std::get<CommandCall>(call)));
        return std::nullopt;
    }
    case RouteKind::plugin: {
        // Puts the route into the form of the permission keys: event and listen give
        // plugin:event|listen. The call carries this full id, while the handler also gets the two
        // parts.
        const std::string id = "plugin:" + route.name + "|" + route.command;
        if (!permitted(id))
            return text_response(400, route.name + "." + route.command +
                                          " not allowed on window \"" + routes_.page_window + "\"");
        auto call = make_call(connection, id, request);
        if (auto* refusal = std::get_if<HttpResponse>(&call))
            return std::move(*refusal);
        routes_.on_plugin_command(route.name, route.command,
                                  std::move(std::get<CommandCall>(call)));
        return std::nullopt;
    }
    }
    return text_response(500, "unhandled route");
}

// Runs at the start, after each read and after an answer has been written. pending_ may already
// hold the next request, so the exchange is asked before the socket is read.
void Connection::advance() {
    if (closing_)
        return;
    ExchangeStep step = exchange_.next(pending_);
    follow_head_time();
    switch (step.action) {
    case ExchangeAction::read:
        read_more();
        return;
    case ExchangeAction::answer:
        answer(std::move(step.response));
        return;
    case ExchangeAction::handle:
        close_after_answer_ = !step.keep_alive;
        if (auto response = server_.handle(shared_from_this(), step.route, step.request))
            answer(std::move(*response));
        return;
    }
}

void Connection::answer(HttpResponse response) {
    if (close_after_answer_ || closes_connection(response)) {
        response.headers["Connection"] = "close";
        // Set before sending, because the write's completion handler tests it to begin lingering.
        // follow_head_time then disarms the timer, which linger uses again.
        closing_ = true;
        follow_head_time();
    }
    send(serialize_response(response), !closing_);
}

// A head must be complete within the limit from the moment the exchange waits for it; the
// timer is armed when that wait begins and cancelled when it ends.
void Connection::follow_head_time() {
    const bool runs = !closing_ && exchange_.head_time_runs();
    // An unchanged state leaves the timer alone, so bytes that trickle in do not extend the limit.
    if (runs == head_timer_runs_)
        return;
    head_timer_runs_ = runs;
    // Cancelling cannot call back an expiry already queued to run. It carries the old round number
    // and is ignored by the test in the handler.
    ++head_timer_round_;
    if (!runs) {
        head_timer_.cancel();
        return;
    }
    head_timer_.expires_after(HEAD_TIME_LIMIT);
    // The weak pointer keeps a waiting timer from holding an ended connection open.
    head_timer_.async_wait(
        [weak = weak_from_this(), round = head_timer_round_](asio::error_code error) {
            auto self = weak.lock();
            if (error || !self || round != self->head_timer_round_)
                return;
            self->closing_ = true;
            self->server_.forget(self);
            self->close();
        });
}

// The peer may still be sending (a body refused unread): closing at once would reset the
// connection, which can destroy the answer before the peer reads it. So the sending side is shut
// and whatever still arrives is dropped, until the peer closes or a second has passed.
void Connection::linger() {
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    ++head_timer_round_;
    head_timer_.expires_after(std::chrono::seconds(1));
    head_timer_.async_wait(
        [weak = weak_from_this(), round = head_timer_round_](asio::error_code error) {
            auto self = weak.lock();
            if (!error && self && round == self->head_timer_round_)
                self->close();
        });
    drain();
}

// Reads into chunk_ and throws the bytes away. Each new read starts from the last one's handler,
// so a long stream of input does not deepen the stack, and self keeps the connection alive
// meanwhile.
void Connection::drain() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_), [self](asio::error_code error, std::size_t) {
        if (error) {
            self->server_.forget(self);
            self->close();
            return;
        }
        self->drain();
    });
}

void Connection::read_more() {
    // Reads share chunk_, so a second one must not start while the first is under way.
    if (reading_)
        return;
    reading_ = true;
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_), [self](asio::error_code error, std::size_t n) {
        // Cleared before advance, which may ask for the next read at once.
        self->reading_ = false;
        if (error) {
            self->server_.forget(self);
            self->close();
            return;
        }
        self->pending_.append(self->chunk_.data(), n);
        self->advance();
    });
}

void Connection::send(std::string bytes, bool then_read) {
    outgoing_.emplace_back(std::move(bytes), then_read);
    // With a write under way the bytes only wait; its completion handler takes them up.
    if (!writing_)
        write_next();
}

void Connection::write_next() {
    if (outgoing_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(outgoing_.front().first),
                      [self](asio::error_code error, std::size_t) {
                          // The flag is read before its entry is removed from the queue.
                          const bool then_read = self->outgoing_.front().second;
                          self->outgoing_.pop_front();
                          if (error) {
                              self->server_.forget(self);
                              self->close();
                              return;
                          }
                          // Bytes still queued go out first; only an empty queue ends the sending
                          // side.
                          if (self->closing_ && self->outgoing_.empty()) {
                              self->linger();
                              return;
                          }
                          // writing_ is still true here, so an answer that advance produces at
                          // once is only queued, and write_next below starts it as the single
                          // write.
                          if (then_read)
                              self->advance();
                          self->write_next();
                      });
}

} // namespace

// The start token and the secret are drawn separately, so the one in the start address does not
// reveal the other. The server is handed out only once it listens; on a failure its destructor
// cleans up.
Result<std::unique_ptr<WebServer>> WebServer::start(const AppManifest& manifest,
                                                    WebServerRoutes routes) {
    auto secret = random_secret();
    if (!secret)
        return Error{secret.error()};
    auto start_token = random_secret();
    if (!start_token)
        return Error{start_token.error()};
    auto server = std::make_unique<Server>(manifest, std::move(routes), std::move(secret.value()),
                                           std::move(start_token.value()));
    if (Status listening = server->listen(); !listening)
        return Error{listening.error()};
    return std::unique_ptr<WebServer>(std::move(server));
}
