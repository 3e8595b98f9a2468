// The loopback backend's events: one WebSocket per page, fed in emission order from the
// event-loop thread.
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "shell/loopback_server.h"

namespace morvask::shell::loopback {

// Carries events from the threads that emit them to the pages' WebSockets. An emit finds its
// target labels on the caller's thread, then posts one shared message to the event loop, where
// deliver hands it to the live sockets under those labels. The socket list and each socket's queue
// and flags are used only on that loop and need no lock. A socket comes from an HTTP session on
// another io_context, so its descriptor is released and wrapped anew here. It is attached, shakes
// hands, then keeps a read pending until an error detaches it.
void LoopbackServer::open_event_socket(tcp::socket socket, http::request<http::string_body> request,
                                       std::string label) {
    beast::error_code ec;
    int fd = socket.release(ec);
    if (ec) return;
    net::post(ioc_, [self = shared_from_this(), fd, request = std::move(request), label = std::move(label)]() mutable {
        auto events = std::make_shared<EventSocket>(tcp::socket(self->ioc_, tcp::v4(), fd), self, std::move(label));
        events->start(std::move(request));
    });
}

void LoopbackServer::attach(const std::shared_ptr<EventSocket>& socket) {
    sockets_[socket->label()].push_back(socket);
    std::lock_guard guard(windows_mutex_);
    // A known label keeps its entry, so a reload does not reset the window's options or
    // visibility.
    if (!windows_.count(socket->label())) {
        LoopbackWindow window;
        window.options.label = socket->label();
        windows_.emplace(socket->label(), window);
    }
}

void LoopbackServer::detach(const EventSocket* socket) {
    auto it = sockets_.find(socket->label());
    if (it == sockets_.end()) return;
    auto& list = it->second;
    std::erase_if(list, [&](const std::weak_ptr<EventSocket>& w) {
        auto s = w.lock();
        return !s || s.get() == socket;
    });
    // After a reload the old and new sockets can share a label; the old one's end then leaves one
    // entry and starts no timer.
    if (!list.empty()) return;
    sockets_.erase(it);
    // A reload opens a new socket at once; only a page that stays away closed its window.
    auto timer = std::make_shared<net::steady_timer>(ioc_, std::chrono::milliseconds(options_.reload_grace_ms));
    std::string label = socket->label();
    // The handler holds the timer, which would otherwise be destroyed on return and cancel the
    // wait.
    timer->async_wait([self = shared_from_this(), timer, label](beast::error_code ec) {
        if (ec || self->stopped_ || self->sockets_.count(label)) return;
        self->window_gone(label);
    });
}

void LoopbackServer::deliver(const std::vector<std::string>& labels, std::shared_ptr<const std::string> message) {
    for (const std::string& label : labels) {
        auto it = sockets_.find(label);
        if (it == sockets_.end()) continue;
        // Sending may close a socket but never detaches it here, so the list does not change under
        // this loop.
        for (auto& weak : it->second)
            if (auto socket = weak.lock()) socket->send(message);
    }
}

bool LoopbackEvents::emit(std::string_view label, std::string_view event, const std::string& payload_json) {
    if (server_->stopped()) return false;
    std::vector<std::string> labels = server_->app().services->routes.targets(label, event);
    // No listener is not a failure; false means only that the server has stopped.
    if (labels.empty()) return true;
    auto message = std::make_shared<const std::string>(event_message(event, payload_json));
    net::post(server_->ioc(), [server = server_, labels = std::move(labels), message] {
        server->deliver(labels, message);
    });
    return true;
}

bool LoopbackEvents::window_exists(std::string_view label) { return !server_->stopped() && server_->window_exists(label); }

void EventSocket::start(http::request<http::string_body> request) {
    // The WebSocket stream runs its own timeouts, set next; the TCP stream's timer must not
    // interfere.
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
        // Until open_ was set, send only queued, so the first write has to start here.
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
    // Size 1 means the queue was empty and no write is running; a second message waits for
    // write_next's handler, as Beast allows one write at a time.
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
    // The shutdown fails the pending read, whose handler then detaches the socket.
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
}

}  // namespace morvask::shell::loopback
