// The loopback backend's request handling: accepted connections, their checks (Host,
// Origin, token), calls, the embedded files and the asset protocol.
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/span_body.hpp>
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
    HttpSession(tcp::socket socket, std::shared_ptr<LoopbackServer> server, std::shared_ptr<LaneSeat> seat)
        : stream_(std::move(socket)), server_(std::move(server)), seat_(std::move(seat)) {}
    ~HttpSession() {
        if (guest_) server_->guests().leave(guest_);
    }

    // On the accepting thread, in the order of arrival: the oldest connection without the
    // token is the one pushed out.
    void admit() {
        guest_ = server_->guests().admit([weak = weak_from_this()] {
            // Ends the pending read or write; the session then goes away on its own thread.
            if (auto self = weak.lock()) {
                beast::error_code ec;
                self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
            }
        });
    }

    // On the connection's lane.
    void start() {
        // Answers are written at once where the socket takes them (see write), so a sync
        // write must never block the lane.
        beast::error_code ec;
        stream_.socket().non_blocking(true, ec);
        read_header();
    }

    void read_header() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        // The limit is checked against Content-Length here, but no body is read before the
        // request has passed its checks.
        parser_->body_limit(kMaxCallBody);
        wait_idle();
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
            return read_body();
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

    void read_body() {
        // A small body usually came with the head: taken from the buffer at once, without
        // another trip through the lane's queue.
        beast::error_code ec;
        while (!parser_->is_done() && buffer_.size() > 0) {
            size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) {
                ec = {};
                break;
            }
            if (ec || used == 0) break;
        }
        if (!ec && parser_->is_done()) return call();
        if (ec) return body_failed(ec);
        wait_idle();
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->body_failed(ec);
            self->call();
        });
    }

    void body_failed(beast::error_code ec) {
        if (ec == http::error::body_limit) return send_text(http::status::payload_too_large, "body too large");
        shutdown();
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
        calling_ = true;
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
        IoLane& lane = seat_->lane();
        if (!seat_->lanes().begin_call_here(lane)) return server_->app().call_here(std::move(call), true);
        server_->app().call_here(std::move(call), false);
        seat_->lanes().end_call_here(lane);
    }

    void answer(Answer answer) {
        calling_ = false;
        if (answer.kind == AnswerKind::bytes) {
            // The body is the answer's own buffer, kept until the write ends.
            struct BytesReply {
                AnswerBytes bytes;
                http::response<http::span_body<const uint8_t>> response{http::status::ok, 11};
            };
            auto reply = std::make_shared<BytesReply>();
            reply->bytes = std::move(answer.bytes);
            reply->response.set(http::field::content_type, "application/octet-stream");
            reply->response.body() = {reply->bytes.data(), reply->bytes.size()};
            return write(std::shared_ptr<http::response<http::span_body<const uint8_t>>>(reply, &reply->response));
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
        using Serializer = http::serializer<false, typename Response::body_type, typename Response::fields_type>;
        auto serializer = std::make_shared<Serializer>(*response);
        // Most answers fit in the socket's buffer: written here and now, so the call costs
        // no further wake-up of the lane. The rest waits until the peer reads.
        beast::error_code ec;
        while (!serializer->is_done() && !ec) http::write_some(stream_.socket(), *serializer, ec);
        if (!ec) return written(ec);
        if (ec != net::error::would_block && ec != net::error::try_again) return shutdown();
        wait_idle();
        http::async_write(stream_, *serializer,
                          [self = shared_from_this(), response, serializer](beast::error_code ec, size_t) {
                              self->written(ec);
                          });
    }

    void written(beast::error_code ec) {
        if (ec || !keep_alive_) return shutdown();
        read_header();
    }

    // Starts a wait for the peer. Only a connection that has shown the token may stay idle
    // for long; its limit is watched by one timer instead of one per read and write.
    void wait_idle() {
        if (guest_) return stream_.expires_after(std::chrono::milliseconds(server_->head_timeout_ms()));
        idle_since_ = std::chrono::steady_clock::now();
    }

    void watch_idle() {
        auto now = std::chrono::steady_clock::now();
        if (!calling_ && now - idle_since_ >= kIdleTimeout) return stream_.close();
        idle_timer_.expires_at((calling_ ? now : idle_since_) + kIdleTimeout);
        idle_timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            if (auto self = weak.lock(); self && !ec) self->watch_idle();
        });
    }

    void authenticated() {
        if (!guest_) return;
        server_->guests().leave(guest_);
        guest_ = 0;
        stream_.expires_never();
        idle_since_ = std::chrono::steady_clock::now();
        watch_idle();
    }

    void shutdown() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream stream_;
    std::shared_ptr<LoopbackServer> server_;
    std::shared_ptr<LaneSeat> seat_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keep_alive_ = true;
    bool calling_ = false;  // from a call's start to its answer
    GuestList::Id guest_ = 0;  // 0 once the connection has shown the token
    net::steady_timer idle_timer_{stream_.get_executor()};
    std::chrono::steady_clock::time_point idle_since_;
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
    // The connection's lane is chosen before it arrives; a failed accept gives the seat back.
    auto seat = std::make_shared<LaneSeat>(lanes_, seat_connection());
    acceptor_.async_accept(seat->lane().ioc, [self = shared_from_this(), seat](beast::error_code ec,
                                                                                 tcp::socket socket) mutable {
        if (self->stopped_) return;
        if (!ec) {
            self->accept_retry_ = std::chrono::milliseconds(0);
            IoLane& lane = seat->lane();
            auto session = std::make_shared<HttpSession>(std::move(socket), self, std::move(seat));
            session->admit();
            net::post(lane.ioc, [session] { session->start(); });
            return self->accept();
        }
        seat.reset();
        // Out of descriptors (or another failure that repeats at once): wait a little
        // longer each time instead of spinning.
        self->accept_retry_ = std::clamp(self->accept_retry_ * 2, kAcceptRetryFirst, kAcceptRetryMost);
        auto timer = std::make_shared<net::steady_timer>(self->accept_ioc_, self->accept_retry_);
        timer->async_wait([self, timer](beast::error_code) {
            if (!self->stopped_) self->accept();
        });
    });
}

}  // namespace morvask::shell::loopback

namespace morvask::shell::loopback {

IoLane& IoLanes::seat(const std::function<void(IoLane&)>& start) {
    std::lock_guard guard(mutex_);
    IoLane* chosen = nullptr;
    for (auto& lane : lanes_)
        if (lane->connections == 0) {
            chosen = lane.get();
            break;
        }
    if (!chosen && lanes_.size() < most_) {
        chosen = lanes_.emplace_back(std::make_unique<IoLane>()).get();
        start(*chosen);
    }
    if (!chosen) {
        // Every lane is taken: the one with the fewest connections among those that are
        // not inside a call.
        for (auto& lane : lanes_)
            if (lane->running_calls == 0 && (!chosen || lane->connections < chosen->connections)) chosen = lane.get();
    }
    if (!chosen) {
        chosen = lanes_.emplace_back(std::make_unique<IoLane>()).get();
        start(*chosen);
    }
    ++chosen->connections;
    return *chosen;
}

bool IoLanes::begin_call_here(IoLane& lane) {
    std::lock_guard guard(mutex_);
    if (lane.connections != 1) return false;
    ++lane.running_calls;
    return true;
}

void IoLanes::end_call_here(IoLane& lane) {
    std::lock_guard guard(mutex_);
    --lane.running_calls;
}

void IoLanes::stop() {
    std::lock_guard guard(mutex_);
    for (auto& lane : lanes_) {
        lane->work.reset();
        lane->ioc.stop();
    }
}

size_t IoLanes::size() {
    std::lock_guard guard(mutex_);
    return lanes_.size();
}

namespace {

// Runs an io_context until it is stopped; one connection's failure (out of memory for a
// body, say) drops that connection, never the server.
void run_io_context(net::io_context& ioc) {
    for (;;) {
        try {
            ioc.run();
            return;
        } catch (const std::exception& e) {
            log_line("[IPC] ", std::string("request failed: ") + e.what());
        }
    }
}

}  // namespace

IoLane& LoopbackServer::seat_connection() {
    return lanes_.seat([self = shared_from_this()](IoLane& lane) {
        // Detached: a thread still inside a long command must not hold up the exit.
        std::thread([self, &lane] { run_io_context(lane.ioc); }).detach();
    });
}

void LoopbackServer::start_accept_thread() {
    std::thread([self = shared_from_this()] { run_io_context(self->accept_ioc_); }).detach();
}

}  // namespace morvask::shell::loopback
