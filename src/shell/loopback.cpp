#include "shell/loopback.h"

#include <sys/random.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/log.h"
#include "platform/process.h"
#include "shell/termination.h"

namespace morvask::shell {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr uint64_t kMaxCallBody = 512ull << 20;  // raw bodies of large files; only after the token check
constexpr size_t kMaxQueuedEvents = 65536;       // a page that stops reading is dropped
constexpr auto kIdleTimeout = std::chrono::seconds(300);
constexpr auto kAcceptRetryFirst = std::chrono::milliseconds(10);
constexpr auto kAcceptRetryMost = std::chrono::milliseconds(1000);

// Internal messages to a loopback page (not events a page can listen to).
constexpr std::string_view kCloseMessage = R"({"event":"morvask://destroy","payload":null})";
constexpr std::string_view kFocusMessage = R"({"event":"morvask://focus","payload":null})";

bool valid_label(std::string_view label) { return check_event_name(label).ok() && label.size() <= 128; }

class LoopbackServer;

class EventSocket : public std::enable_shared_from_this<EventSocket> {
public:
    EventSocket(tcp::socket socket, std::shared_ptr<LoopbackServer> server, std::string label)
        : ws_(std::move(socket)), server_(std::move(server)), label_(std::move(label)) {}

    void start(http::request<http::string_body> request);
    void send(std::shared_ptr<const std::string> message);
    void close();
    const std::string& label() const { return label_; }

private:
    void read_next();
    void write_next();

    websocket::stream<beast::tcp_stream> ws_;
    std::shared_ptr<LoopbackServer> server_;
    std::string label_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool open_ = false;
    bool closed_ = false;
};

struct LoopbackWindow {
    WindowOptions options;
    bool visible = true;
    bool focused = false;
};

class LoopbackServer : public WindowHost, public std::enable_shared_from_this<LoopbackServer> {
public:
    LoopbackServer(ShellApp& app, const LoopbackOptions& options)
        : app_(app), options_(options), acceptor_(ioc_), token_(random_token()) {}

    Result<void> listen() {
        beast::error_code ec;
        tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), options_.port);
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec) return make_error("Failed to listen on 127.0.0.1:" + std::to_string(options_.port) + ": " + ec.message());
        port_ = acceptor_.local_endpoint().port();
        host_ = "127.0.0.1:" + std::to_string(port_);
        local_host_ = "localhost:" + std::to_string(port_);
        return {};
    }

    int run();

    // ---- checks shared by the sessions ----
    bool host_allowed(std::string_view host) const { return host == host_ || host == local_host_; }
    bool origin_allowed(std::string_view origin) const {
        return origin == "http://" + host_ || origin == "http://" + local_host_;
    }
    bool token_ok(std::string_view given) const { return token_matches(token_, given); }
    ShellApp& app() { return app_; }
    net::io_context& ioc() { return ioc_; }
    bool stopped() const { return stopped_; }
    int head_timeout_ms() const { return options_.head_timeout_ms; }

    // ---- event sockets (event-loop thread) ----
    void attach(const std::shared_ptr<EventSocket>& socket) {
        sockets_[socket->label()].push_back(socket);
        std::lock_guard guard(windows_mutex_);
        if (!windows_.count(socket->label())) {
            LoopbackWindow window;
            window.options.label = socket->label();
            windows_.emplace(socket->label(), window);
        }
    }

    void detach(const EventSocket* socket) {
        auto it = sockets_.find(socket->label());
        if (it == sockets_.end()) return;
        auto& list = it->second;
        std::erase_if(list, [&](const std::weak_ptr<EventSocket>& w) {
            auto s = w.lock();
            return !s || s.get() == socket;
        });
        if (!list.empty()) return;
        sockets_.erase(it);
        // A reload opens a new socket at once; only a page that stays away closed its window.
        auto timer = std::make_shared<net::steady_timer>(ioc_, std::chrono::milliseconds(options_.reload_grace_ms));
        std::string label = socket->label();
        timer->async_wait([self = shared_from_this(), timer, label](beast::error_code ec) {
            if (ec || self->stopped_ || self->sockets_.count(label)) return;
            self->window_gone(label);
        });
    }

    void deliver(const std::vector<std::string>& labels, std::shared_ptr<const std::string> message) {
        for (const std::string& label : labels) {
            auto it = sockets_.find(label);
            if (it == sockets_.end()) continue;
            for (auto& weak : it->second)
                if (auto socket = weak.lock()) socket->send(message);
        }
    }

    bool window_exists(std::string_view label) {
        std::lock_guard guard(windows_mutex_);
        return windows_.find(std::string(label)) != windows_.end();
    }

    // ---- WindowHost ----
    Result<void> create_window(const WindowOptions& options) override {
        auto refuse = [&](std::string error) -> Result<void> {
            app_.handle().emit("window-creation-failed", Json{{"label", options.label}, {"error", error}});
            return make_error(std::move(error));
        };
        if (!valid_label(options.label)) return refuse("invalid window label: " + options.label);
        {
            std::lock_guard guard(windows_mutex_);
            if (windows_.count(options.label))
                return refuse("a window with label `" + options.label + "` already exists");
            LoopbackWindow window;
            window.options = options;
            window.visible = options.visible;
            windows_.emplace(options.label, window);
        }
        // The page that asked opens the window as a further browser page.
        app_.handle().emit("window-created", Json{{"label", options.label}});
        return {};
    }

    std::vector<std::string> window_labels() override {
        std::lock_guard guard(windows_mutex_);
        std::vector<std::string> labels;
        for (const auto& [label, window] : windows_) labels.push_back(label);
        return labels;
    }

    Result<WindowInfo> window_info(const std::string& label) override {
        std::lock_guard guard(windows_mutex_);
        auto it = windows_.find(label);
        if (it == windows_.end()) return make_error("window not found: " + label);
        const WindowOptions& o = it->second.options;
        WindowInfo info;
        info.label = label;
        info.title = o.title;
        info.outer_position = {static_cast<int64_t>(o.x.value_or(0)), static_cast<int64_t>(o.y.value_or(0))};
        info.outer_size = {static_cast<int64_t>(o.width), static_cast<int64_t>(o.height)};
        info.inner_size = info.outer_size;
        info.visible = it->second.visible;
        info.focused = it->second.focused;
        info.resizable = o.resizable;
        info.decorated = o.decorations;
        return info;
    }

    Result<void> request_close(const std::string& label) override {
        if (!window_exists(label)) return make_error("window not found: " + label);
        if (app_.services->routes.listens(label, "window-close-requested")) {
            app_.handle().emit_to(label, "window-close-requested", Json{{"label", label}});
            return {};
        }
        return destroy(label);
    }

    Result<void> destroy(const std::string& label) override {
        if (!window_exists(label)) return make_error("window not found: " + label);
        auto it = sockets_.find(label);
        if (it != sockets_.end()) {
            auto message = std::make_shared<const std::string>(kCloseMessage);
            for (auto& weak : it->second)
                if (auto socket = weak.lock()) socket->send(message);
        }
        window_gone(label);
        return {};
    }

    Result<void> set_visible(const std::string& label, bool visible) override {
        std::lock_guard guard(windows_mutex_);
        auto it = windows_.find(label);
        if (it == windows_.end()) return make_error("window not found: " + label);
        it->second.visible = visible;
        return {};
    }

    Result<void> focus(const std::string& label) override {
        {
            std::lock_guard guard(windows_mutex_);
            auto it = windows_.find(label);
            if (it == windows_.end()) return make_error("window not found: " + label);
            for (auto& [other, window] : windows_) window.focused = other == label;
        }
        deliver({label}, std::make_shared<const std::string>(kFocusMessage));
        return {};
    }

    void show_dialog(const std::string&, const DialogRequest&, std::function<void(Result<Json>)> done) override {
        done(make_error("Native dialogs need the desktop window; this page is served to a browser"));
    }

    void exit(int code) override {
        exit_code_ = code;
        stop();
    }

    void restart() override {
        restart_ = true;
        stop();
    }

    void post(std::function<void()> task) override { net::post(ioc_, std::move(task)); }

    void stop() {
        net::post(ioc_, [self = shared_from_this()] {
            self->stopped_ = true;
            self->ioc_.stop();
        });
    }

private:
    void accept();

    void window_gone(const std::string& label) {
        {
            std::lock_guard guard(windows_mutex_);
            if (!windows_.erase(label)) return;
        }
        sockets_.erase(label);
        app_.window_event(label, {WindowEventKind::destroyed, Json::object()});
        app_.handle().emit("window-destroyed", Json{{"label", label}});
    }

    ShellApp& app_;
    LoopbackOptions options_;
    net::io_context ioc_{1};
    tcp::acceptor acceptor_;
    std::string token_;
    uint16_t port_ = 0;
    std::string host_, local_host_;
    std::atomic<bool> stopped_{false};
    int exit_code_ = 0;
    bool restart_ = false;
    std::map<std::string, std::vector<std::weak_ptr<EventSocket>>> sockets_;  // event-loop thread only
    std::chrono::milliseconds accept_retry_{0};
    std::mutex windows_mutex_;
    std::map<std::string, LoopbackWindow> windows_;
};

// Events from any thread; delivery happens on the event-loop thread, in emission order.
class LoopbackEvents : public EventSink {
public:
    explicit LoopbackEvents(std::shared_ptr<LoopbackServer> server) : server_(std::move(server)) {}

    bool emit(std::string_view label, std::string_view event, const std::string& payload_json) override {
        if (server_->stopped()) return false;
        std::vector<std::string> labels = server_->app().services->routes.targets(label, event);
        if (labels.empty()) return true;
        auto message = std::make_shared<const std::string>(event_message(event, payload_json));
        net::post(server_->ioc(), [server = server_, labels = std::move(labels), message] {
            server->deliver(labels, message);
        });
        return true;
    }

    bool window_exists(std::string_view label) override { return !server_->stopped() && server_->window_exists(label); }

private:
    std::shared_ptr<LoopbackServer> server_;
};

// ---- event socket ----

void EventSocket::start(http::request<http::string_body> request) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // Attached before the handshake is answered: events emitted once the page sees its
    // socket open are queued here (bounded) and written after the handshake.
    server_->attach(shared_from_this());
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            self->closed_ = true;
            self->server_->detach(self.get());
            return;
        }
        self->open_ = true;
        self->read_next();
        if (!self->queue_.empty()) self->write_next();
    });
}

void EventSocket::read_next() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) {
            self->closed_ = true;
            self->server_->detach(self.get());
            return;
        }
        self->buffer_.consume(self->buffer_.size());  // pages send nothing the back end reads
        self->read_next();
    });
}

void EventSocket::send(std::shared_ptr<const std::string> message) {
    if (closed_) return;
    if (queue_.size() >= kMaxQueuedEvents) return close();
    queue_.push_back(std::move(message));
    if (open_ && queue_.size() == 1) write_next();
}

void EventSocket::write_next() {
    ws_.text(true);
    ws_.async_write(net::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) {
            self->closed_ = true;
            self->queue_.clear();
            return;
        }
        self->queue_.pop_front();
        if (!self->queue_.empty()) self->write_next();
    });
}

void EventSocket::close() {
    closed_ = true;
    queue_.clear();
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
}

// ---- HTTP session ----

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, std::shared_ptr<LoopbackServer> server)
        : stream_(std::move(socket)), server_(std::move(server)) {}

    void read_header() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        // The limit is checked against Content-Length here, but no body is read before the
        // request has passed its checks.
        parser_->body_limit(kMaxCallBody);
        // A new connection must send its first request head soon; a connection that has
        // been answered may stay idle for the long time-out before its next request.
        stream_.expires_after(answered_ ? std::chrono::milliseconds(kIdleTimeout)
                                        : std::chrono::milliseconds(server_->head_timeout_ms()));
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
        std::optional<std::string> label = query_value(query, "window");
        if (!label || !valid_label(*label)) return send_text(http::status::bad_request, "bad window label");
        auto socket = std::make_shared<EventSocket>(stream_.release_socket(), server_, *label);
        socket->start(parser_->release());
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
        // The responder keeps the session until the one answer is written.
        auto self = shared_from_this();
        Request call{std::move(*name), std::move(body), WindowRef{label, server_->app().handle()},
                     std::make_shared<Responder>([self](Answer answer) {
                         net::post(self->server_->ioc(), [self, answer = std::move(answer)]() mutable {
                             self->answer(std::move(answer));
                         });
                     })};
        server_->app().deliver(std::move(call));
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
        stream_.expires_after(kIdleTimeout);
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, size_t) {
            self->answered_ = true;
            if (ec || !self->keep_alive_) return self->shutdown();
            self->read_header();
        });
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
    bool answered_ = false;
};

void LoopbackServer::accept() {
    acceptor_.async_accept(ioc_, [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (self->stopped_) return;
        if (!ec) {
            self->accept_retry_ = std::chrono::milliseconds(0);
            std::make_shared<HttpSession>(std::move(socket), self)->read_header();
            return self->accept();
        }
        // Out of descriptors (or another failure that repeats at once): wait a little
        // longer each time instead of spinning.
        self->accept_retry_ = std::clamp(self->accept_retry_ * 2, kAcceptRetryFirst, kAcceptRetryMost);
        auto timer = std::make_shared<net::steady_timer>(self->ioc_, self->accept_retry_);
        timer->async_wait([self, timer](beast::error_code) {
            if (!self->stopped_) self->accept();
        });
    });
}

int LoopbackServer::run() {
    app_.services->windows = this;
    app_.core->events = std::make_shared<LoopbackEvents>(shared_from_this());

    end_on_termination_signals([self = shared_from_this()] {
        net::post(self->ioc_, [self] {
            self->app_.run_event(RunEvent::exit_requested);
            self->stopped_ = true;
            self->ioc_.stop();
        });
    }, std::chrono::milliseconds(options_.stop_grace_ms));

    // Ready: the configured windows exist, then the set-up hook runs once.
    app_.run_event(RunEvent::ready);
    {
        std::lock_guard guard(windows_mutex_);
        for (const WindowOptions& options : app_.services->config.windows) {
            LoopbackWindow window;
            window.options = options;
            window.visible = options.visible;
            windows_.emplace(options.label, window);
        }
    }
    if (Result<void> setup = app_.run_setup(); !setup) {
        log_plain("Failed to setup app: error encountered during setup hook: " + setup.error());
        stopped_ = true;
        return 101;
    }
    accept();
    if (options_.announce) options_.announce("http://" + host_ + "/#token=" + token_);

    while (!stopped_) {
        try {
            // Waits idly, then runs the first ready handler; the work is timed from here.
            ioc_.run_one();
            if (stopped_) break;
            app_.run_event(RunEvent::new_events);
            ioc_.poll();
        } catch (const std::exception& e) {
            // One connection's failure (out of memory for a body, say) drops that
            // connection, never the server.
            log_line("[IPC] ", std::string("request failed: ") + e.what());
        }
        app_.run_event(RunEvent::main_events_cleared);
    }
    stopped_ = true;
    termination_stop_done();
    app_.run_event(RunEvent::exit);
    if (restart_) {
        acceptor_.close();
        platform::restart_current_process();
        log_line("[IPC] ", "restart failed");
        return 1;
    }
    return exit_code_;
}

}  // namespace

std::string random_token() {
    // The kernel's generator; it blocks only until it is seeded at boot.
    unsigned char bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            log_line("[IPC] ", "no random source for the loopback token");
            std::abort();
        }
        filled += static_cast<size_t>(got);
    }
    static const char* digits = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

bool token_matches(std::string_view expected, std::string_view given) {
    if (expected.empty() || given.size() != expected.size()) return false;
    // Every byte is compared, so the time taken says nothing of where a guess went wrong.
    unsigned char difference = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
}

std::optional<std::string> percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        std::string_view name = pair.substr(0, eq);
        if (name == key) {
            std::string value(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
            for (char& c : value)
                if (c == '+') c = ' ';
            return percent_decode(value);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::string inject_script(std::string_view html, std::string_view script) {
    std::string tag = "<script>" + std::string(script) + "</script>";
    size_t head = html.find("<head>");
    if (head == std::string_view::npos) return tag + std::string(html);
    return std::string(html.substr(0, head + 6)) + tag + std::string(html.substr(head + 6));
}

int run_loopback(ShellApp& app, const LoopbackOptions& options) {
    auto server = std::make_shared<LoopbackServer>(app, options);
    if (Result<void> listening = server->listen(); !listening) {
        log_line("[IPC] ", listening.error());
        return 1;
    }
    return server->run();
}

}  // namespace morvask::shell
