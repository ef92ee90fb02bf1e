#include "shell/web_server.hpp"

#include <array>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <variant>

#include <asio.hpp>

#include "core/asset_table.hpp"
#include "core/http_message.hpp"
#include "core/web_access.hpp"
#include "shell/app_manifest.hpp"
#include "shell/secret.hpp"

namespace {

using asio::ip::tcp;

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

HttpResponse text_response(int status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.headers["Content-Type"] = "text/plain; charset=utf-8";
    response.body = std::move(text);
    return response;
}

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
    Connection(Server& server, tcp::socket socket) : server_(server), socket_(std::move(socket)) {}

    void start() { read_more(); }
    void send(std::string bytes, bool then_read);
    void send_event(const std::string& frame) { send(frame, false); }
    void close() {
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

  private:
    void read_more();
    void handle_buffer();
    void write_next();

    Server& server_;
    tcp::socket socket_;
    std::string buffer_;
    std::array<char, 8192> chunk_{};
    std::deque<std::pair<std::string, bool>> outgoing_;
    bool writing_ = false;
    bool closing_ = false;
};

class Server final : public WebServer {
  public:
    Server(const AppManifest& manifest, WebServerRoutes routes, std::string secret,
           std::string start_token)
        : assets_(manifest.assets), policy_(manifest.content_security_policy),
          permissions_(manifest.resolved_permissions), routes_(std::move(routes)),
          secret_(std::move(secret)), start_token_(std::move(start_token)) {}

    ~Server() override { stop(); }

    Status listen() {
        asio::error_code error;
        const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
        acceptor_.open(endpoint.protocol(), error);
        if (!error)
            acceptor_.bind(endpoint, error);
        if (!error)
            acceptor_.listen(asio::socket_base::max_listen_connections, error);
        if (error)
            return Error{"the web view server cannot listen on 127.0.0.1: " + error.message()};
        port_ = acceptor_.local_endpoint().port();
        accept();
        thread_ = std::thread([this] { io_.run(); });
        return success();
    }

    std::uint16_t port() const override { return port_; }

    std::string start_url() const override {
        std::lock_guard lock(start_mutex_);
        return std::string(PAGE_ORIGIN) + std::string(START_PATH) + "?token=" + start_token_;
    }

    Result<std::string> renew_start_url() override {
        auto token = random_secret();
        if (!token)
            return Error{token.error()};
        {
            std::lock_guard lock(start_mutex_);
            start_token_ = std::move(token.value());
            start_used_ = false;
        }
        return start_url();
    }

    void emit(std::string event, std::string payload_json) override {
        std::string frame = "event: " + event + "\ndata: " + payload_json + "\n\n";
        asio::post(io_, [this, frame = std::move(frame)] {
            for (const auto& stream : streams_)
                stream->send_event(frame);
        });
    }

    void stop() override {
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
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
            thread_.join();
    }

    // Answers one complete request: a response to send, or none when the answer comes later
    // (commands) or the connection became an event stream.
    std::optional<HttpResponse> handle(const std::shared_ptr<Connection>& connection,
                                       HttpRequest request);

    asio::io_context& io() { return io_; }
    void forget(const std::shared_ptr<Connection>& connection) { streams_.erase(connection); }

  private:
    void accept() {
        acceptor_.async_accept([this](asio::error_code error, tcp::socket socket) {
            // Only closing the acceptor ends accepting; a failed accept of one client must not
            // leave the page without a server.
            if (error == asio::error::operation_aborted || !acceptor_.is_open())
                return;
            if (error) {
                accept();
                return;
            }
            std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
            auto connection = std::make_shared<Connection>(*this, std::move(socket));
            connections_.insert(connection);
            connection->start();
            accept();
        });
    }

    bool permitted(const std::string& command) const {
        auto found = permissions_.find(command);
        return found != permissions_.end() && found->second.contains(routes_.page_window);
    }

    HttpResponse serve_asset(const std::string& path) const {
        auto content = assets_ ? load_asset(*assets_, path) : std::nullopt;
        if (!content)
            return text_response(404, "not found");
        HttpResponse response;
        const std::string served = path == "/" ? "/index.html" : path;
        response.headers["Content-Type"] = content_type(served);
        response.headers["Content-Security-Policy"] = policy_;
        response.headers["X-Content-Type-Options"] = "nosniff";
        response.headers["Cache-Control"] = "no-cache";
        response.body = std::move(*content);
        return response;
    }

    HttpResponse start_page(const std::string& token) {
        {
            std::lock_guard lock(start_mutex_);
            if (start_used_ || !secrets_equal(token, start_token_))
                return text_response(403, "forbidden");
            start_used_ = true;
        }
        HttpResponse response;
        response.status = 302;
        response.headers["Location"] = "/index.html";
        response.headers["Cache-Control"] = "no-store";
        response.headers["Set-Cookie"] =
            std::string(SECRET_COOKIE) + "=" + secret_ + "; Path=/; HttpOnly; SameSite=Strict";
        return response;
    }

    // The call of a command request, or the refusal of a body that cannot be read.
    std::variant<CommandCall, HttpResponse> make_call(const std::shared_ptr<Connection>& connection,
                                                      std::string name,
                                                      const HttpRequest& request) {
        CommandCall call;
        call.command = std::move(name);
        const auto type = header_value(request, "content-type").value_or("");
        if (type.starts_with("application/octet-stream")) {
            call.bytes_payload = true;
        } else {
            call.arguments =
                nlohmann::json::parse(request.body.empty() ? "{}" : request.body, nullptr, false);
            if (call.arguments.is_discarded())
                return text_response(400, "the request body is not JSON");
        }
        // The reply holds the connection open until the answer is written.
        call.reply = CommandReply([this, connection](Answer answer) {
            asio::post(io_, [connection, answer = std::move(answer)] {
                connection->send(serialize_response(answer_response(answer)), true);
            });
        });
        return call;
    }

    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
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
    std::set<std::shared_ptr<Connection>> streams_;
    std::set<std::weak_ptr<Connection>, std::owner_less<>> connections_;
};

std::optional<HttpResponse> Server::handle(const std::shared_ptr<Connection>& connection,
                                           HttpRequest request) {
    auto routed = route_request(request, secret_);
    if (auto* refusal = std::get_if<Refusal>(&routed))
        return text_response(refusal->status, refusal->reason);
    WebRoute& route = std::get<WebRoute>(routed);
    switch (route.kind) {
    case RouteKind::start:
        return start_page(route.token);
    case RouteKind::asset:
        return serve_asset(route.path);
    case RouteKind::events:
        if (!permitted("plugin:event|listen"))
            return text_response(403, "event.listen not allowed on window \"" +
                                          routes_.page_window + "\"");
        connection->send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                         "Cache-Control: no-store\r\nConnection: keep-alive\r\n\r\n",
                         false);
        streams_.insert(connection);
        return std::nullopt;
    case RouteKind::ipc: {
        auto call = make_call(connection, route.name, request);
        if (auto* refusal = std::get_if<HttpResponse>(&call))
            return std::move(*refusal);
        routes_.on_command(std::move(std::get<CommandCall>(call)));
        return std::nullopt;
    }
    case RouteKind::plugin: {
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

void Connection::read_more() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_), [self](asio::error_code error, std::size_t n) {
        if (error) {
            self->server_.forget(self);
            return;
        }
        self->buffer_.append(self->chunk_.data(), n);
        self->handle_buffer();
    });
}

void Connection::handle_buffer() {
    ParseOutcome parsed = parse_http_request(buffer_);
    if (parsed.state == ParseState::incomplete) {
        read_more();
        return;
    }
    if (parsed.state == ParseState::invalid) {
        HttpResponse response =
            text_response(parsed.status, std::string(reason_phrase(parsed.status)));
        response.headers["Connection"] = "close";
        closing_ = true;
        send(serialize_response(response), false);
        return;
    }
    buffer_.erase(0, parsed.consumed);
    const bool wants_close = header_value(parsed.request, "connection").value_or("") == "close";
    auto response = server_.handle(shared_from_this(), std::move(parsed.request));
    if (response) {
        if (wants_close) {
            response->headers["Connection"] = "close";
            closing_ = true;
        }
        send(serialize_response(*response), !wants_close);
    }
}

void Connection::send(std::string bytes, bool then_read) {
    outgoing_.emplace_back(std::move(bytes), then_read);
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
                          const bool then_read = self->outgoing_.front().second;
                          self->outgoing_.pop_front();
                          if (error) {
                              self->server_.forget(self);
                              self->close();
                              return;
                          }
                          if (self->closing_ && self->outgoing_.empty()) {
                              self->close();
                              return;
                          }
                          if (then_read)
                              self->handle_buffer();
                          self->write_next();
                      });
}

} // namespace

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
