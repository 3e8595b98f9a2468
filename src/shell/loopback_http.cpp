// The loopback backend's request handling: accepted connections, their checks (Host,
// Origin, token), calls, the embedded files and the asset protocol.
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <algorithm>
#include <optional>

#include <thread>

#include "base/log.h"
#include "shell/loopback_server.h"

namespace morvask::shell::loopback {

namespace {

constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr uint64_t kMaxCallBody = 512ull << 20;  // raw bodies of large files; only after the token check

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, std::shared_ptr<LoopbackServer> server)
        : stream_(std::move(socket)), server_(std::move(server)) {}
    ~HttpSession() {
        if (guest_) server_->guests().leave(guest_);
    }

    void start() {
        guest_ = server_->guests().admit([weak = weak_from_this()] {
            // Ends the pending read or write; the session then goes away on its own thread.
            if (auto self = weak.lock()) {
                beast::error_code ec;
                self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
            }
        });
        read_header();
    }

    void read_header() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        // The limit is checked against Content-Length here, but no body is read before the
        // request has passed its checks.
        parser_->body_limit(kMaxCallBody);
        // Only a connection that has shown the token may stay idle for long.
        stream_.expires_after(idle_limit());
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->on_header(ec); });
    }

private:
    using StringResponse = http::response<http::string_body>;

    void on_header(beast::error_code ec) {
        if (ec == http::error::body_limit) return send_text(http::status::payload_too_large, "body too large");
        if (ec) return shutdown();
        auto& request = parser_->get();
        std::string_view target(request.target().data(), request.target().size());
        std::string_view host(request[http::field::host].data(), request[http::field::host].size());
        if (!server_->host_allowed(host)) return send_text(http::status::forbidden, "foreign host");
        if (request.find(http::field::origin) != request.end()) {
            std::string_view origin(request[http::field::origin].data(), request[http::field::origin].size());
            if (!server_->origin_allowed(origin)) return send_text(http::status::forbidden, "foreign origin");
        }
        size_t q = target.find('?');
        std::string_view path = target.substr(0, q);
        std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);

        if (path == "/events") return open_events(query);
        if (path.rfind("/ipc/", 0) == 0) {
            if (request.method() != http::verb::post) return send_text(http::status::method_not_allowed, "use POST");
            std::string_view given(request["X-Ipc-Token"].data(), request["X-Ipc-Token"].size());
            if (!server_->token_ok(given)) return send_text(http::status::unauthorized, "missing or wrong token");
            authenticated();
            stream_.expires_after(kIdleTimeout);
            return http::async_read(stream_, buffer_, *parser_,
                                    [self = shared_from_this()](beast::error_code ec, size_t) {
                                        if (ec == http::error::body_limit)
                                            return self->send_text(http::status::payload_too_large, "body too large");
                                        if (ec) return self->shutdown();
                                        self->call();
                                    });
        }
        if (request.method() != http::verb::get && request.method() != http::verb::head)
            return send_text(http::status::method_not_allowed, "use GET");
        if (request.payload_size().value_or(0) > 0 || request.chunked())
            return send_text(http::status::bad_request, "unexpected body");
        if (path.rfind("/asset/", 0) == 0) return serve_asset(path.substr(7), query);
        serve_file(target);
    }

    void open_events(std::string_view query) {
        auto& request = parser_->get();
        if (!websocket::is_upgrade(request)) return send_text(http::status::bad_request, "expected a WebSocket");
        std::optional<std::string> token = query_value(query, "token");
        if (!token || !server_->token_ok(*token)) return send_text(http::status::unauthorized, "missing or wrong token");
        authenticated();
        std::optional<std::string> label = query_value(query, "window");
        if (!label || !valid_label(*label)) return send_text(http::status::bad_request, "bad window label");
        server_->open_event_socket(stream_.release_socket(), parser_->release(), *label);
    }

    void call() {
        auto& request = parser_->get();
        std::string_view target(request.target().data(), request.target().size());
        std::string_view encoded = target.substr(5, target.find('?') == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : target.find('?') - 5);
        std::optional<std::string> name = percent_decode(encoded);
        std::string label(request["X-Ipc-Window"].data(), request["X-Ipc-Window"].size());
        if (label.empty()) label = "main";
        if (!name) return send_text(http::status::bad_request, "bad command name");
        if (!valid_label(label)) return send_text(http::status::bad_request, "bad window label");
        keep_alive_ = request.keep_alive();

        std::string_view type(request[http::field::content_type].data(), request[http::field::content_type].size());
        RequestBody body = type.rfind("application/octet-stream", 0) == 0
                               ? RequestBody::raw(Bytes(request.body().begin(), request.body().end()))
                               : RequestBody::json(std::move(request.body()));
        stream_.expires_never();
        // The responder keeps the session until the one answer is written. A call answered
        // where it was read is written at once; an answer from another thread is handed to
        // the I/O threads.
        auto self = shared_from_this();
        Request call{std::move(*name), std::move(body), WindowRef{label, server_->app().handle()},
                     std::make_shared<Responder>([self](Answer answer) {
                         net::dispatch(self->stream_.get_executor(), [self, answer = std::move(answer)]() mutable {
                             self->answer(std::move(answer));
                         });
                     })};
        server_->app().call_here(std::move(call));
    }

    void answer(Answer answer) {
        if (answer.kind == AnswerKind::bytes) {
            auto response = std::make_shared<http::response<http::vector_body<uint8_t>>>(http::status::ok, 11);
            response->set(http::field::content_type, "application/octet-stream");
            response->body() = std::move(answer.bytes);
            return write(response);
        }
        auto response = std::make_shared<StringResponse>(
            answer.kind == AnswerKind::json ? http::status::ok : http::status::bad_request, 11);
        response->set(http::field::content_type, "application/json");
        response->body() = std::move(answer.json);
        write(response);
    }

    void serve_asset(std::string_view encoded, std::string_view query) {
        auto& request = parser_->get();
        std::optional<std::string> token = query_value(query, "token");
        std::string_view header(request["X-Ipc-Token"].data(), request["X-Ipc-Token"].size());
        if (!server_->token_ok(token ? std::string_view(*token) : header))
            return send_text(http::status::unauthorized, "missing or wrong token");
        authenticated();
        std::optional<std::string> path = percent_decode(encoded);
        if (!path) return send_text(http::status::bad_request, "bad path");
        const ShellServices& services = *server_->app().services;
        Result<std::filesystem::path> allowed = check_path_scope(asset_protocol_scope(), services.bases, *path);
        if (!allowed) return send_text(http::status::forbidden, allowed.error());
        Result<int> fd = open_asset_file(*allowed);
        if (!fd) return send_text(http::status::not_found, fd.error());
        beast::file file;
        file.native_handle(*fd);
        auto response = std::make_shared<http::response<http::file_body>>(http::status::ok, 11);
        beast::error_code ec;
        response->body().reset(std::move(file), ec);
        if (ec) return send_text(http::status::not_found, "not found");
        keep_alive_ = request.keep_alive();
        auto set_headers = [&](auto& answer) {
            answer.set(http::field::content_type, content_type_for(allowed->string()));
            for (const auto& [name, value] : kAssetSecurityHeaders) answer.set(name, value);
        };
        set_headers(*response);
        if (request.method() == http::verb::head) {
            auto head = std::make_shared<StringResponse>(http::status::ok, 11);
            set_headers(*head);
            head->content_length(response->body().size());
            return write(head, true);
        }
        write(response);
    }

    void serve_file(std::string_view target) {
        auto& request = parser_->get();
        keep_alive_ = request.keep_alive();
        std::optional<Result<ServedFile>> file = serve_embedded(server_->app().services->config.files, target);
        if (!file) return send_text(http::status::not_found, "not found");
        if (!*file) return send_text(http::status::internal_server_error, (*file).error());
        ServedFile& served = (*file).value();
        auto response = std::make_shared<StringResponse>(http::status::ok, 11);
        response->set(http::field::content_type, served.content_type);
        std::string body(served.body.begin(), served.body.end());
        if (served.content_type.rfind("text/html", 0) == 0)
            body = inject_script(body, page_init_script(server_->app(), "main", "loopback"));
        if (request.method() == http::verb::head) {
            response->content_length(body.size());
            return write(response, true);
        }
        response->body() = std::move(body);
        write(response);
    }

    void send_text(http::status status, std::string_view text) {
        auto response = std::make_shared<StringResponse>(status, 11);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = std::string(text);
        keep_alive_ = false;  // the rest of a refused request is not read
        write(response);
    }

    template <class Response>
    void write(std::shared_ptr<Response> response, bool head = false) {
        response->set(http::field::cache_control, "no-store");
        response->set("X-Content-Type-Options", "nosniff");
        response->keep_alive(keep_alive_);
        if (!head) response->prepare_payload();
        stream_.expires_after(idle_limit());
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, size_t) {
            if (ec || !self->keep_alive_) return self->shutdown();
            self->read_header();
        });
    }

    std::chrono::milliseconds idle_limit() const {
        return guest_ ? std::chrono::milliseconds(server_->head_timeout_ms()) : std::chrono::milliseconds(kIdleTimeout);
    }

    void authenticated() {
        if (!guest_) return;
        server_->guests().leave(guest_);
        guest_ = 0;
    }

    void shutdown() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream stream_;
    std::shared_ptr<LoopbackServer> server_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keep_alive_ = true;
    GuestList::Id guest_ = 0;  // 0 once the connection has shown the token
};

}  // namespace

GuestList::Id GuestList::admit(std::function<void()> close) {
    std::function<void()> pushed_out;
    Id id;
    // Closed under the lock: a connection that has just shown the token (and may hand its
    // descriptor on) has left the list first.
    std::lock_guard guard(mutex_);
    id = next_++;
    guests_.emplace(id, std::move(close));
    if (guests_.size() > limit_) {
        pushed_out = std::move(guests_.begin()->second);
        guests_.erase(guests_.begin());
        pushed_out();
    }
    return id;
}

void GuestList::leave(Id id) {
    std::lock_guard guard(mutex_);
    guests_.erase(id);
}

size_t GuestList::size() {
    std::lock_guard guard(mutex_);
    return guests_.size();
}

void LoopbackServer::accept() {
    acceptor_.async_accept(calls_ioc_, [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (self->stopped_) return;
        if (!ec) {
            self->accept_retry_ = std::chrono::milliseconds(0);
            std::make_shared<HttpSession>(std::move(socket), self)->start();
            return self->accept();
        }
        // Out of descriptors (or another failure that repeats at once): wait a little
        // longer each time instead of spinning.
        self->accept_retry_ = std::clamp(self->accept_retry_ * 2, kAcceptRetryFirst, kAcceptRetryMost);
        auto timer = std::make_shared<net::steady_timer>(self->calls_ioc_, self->accept_retry_);
        timer->async_wait([self, timer](beast::error_code) {
            if (!self->stopped_) self->accept();
        });
    });
}

}  // namespace morvask::shell::loopback

namespace morvask::shell::loopback {

void LoopbackServer::start_io_threads() {
    unsigned count = options_.io_threads ? options_.io_threads : std::max(4u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
        std::thread([self = shared_from_this()] {
            for (;;) {
                try {
                    self->calls_ioc_.run();
                    return;
                } catch (const std::exception& e) {
                    // One connection's failure (out of memory for a body, say) drops that
                    // connection, never the server.
                    log_line("[IPC] ", std::string("request failed: ") + e.what());
                }
            }
        }).detach();  // a thread still inside a long command must not hold up the exit
}

}  // namespace morvask::shell::loopback
