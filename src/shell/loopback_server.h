#pragma once
// Shared by the loopback backend's parts: the server record (windows, event sockets,
// checks) and the event socket. The backend's own code only; the program sees loopback.h.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/loopback.h"

namespace morvask::shell::loopback {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

inline constexpr size_t kMaxQueuedEvents = 65536;  // a page that stops reading is dropped
inline constexpr auto kIdleTimeout = std::chrono::seconds(300);
inline constexpr auto kAcceptRetryFirst = std::chrono::milliseconds(10);
inline constexpr auto kAcceptRetryMost = std::chrono::milliseconds(1000);
inline constexpr unsigned kMostIoThreads = 64;

// Internal messages to a loopback page (not events a page can listen to).
inline constexpr std::string_view kCloseMessage = R"({"event":"morvask://destroy","payload":null})";
inline constexpr std::string_view kFocusMessage = R"({"event":"morvask://focus","payload":null})";

inline bool valid_label(std::string_view label) { return check_event_name(label).ok() && label.size() <= 128; }

class LoopbackServer;

// One I/O thread with an io_context of its own: it reads its connections and runs their
// calls where it read them, so a quick call costs one wake-up of one thread.
struct IoLane {
    net::io_context ioc{1};
    net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
    std::atomic<unsigned> connections{0};
    std::atomic<unsigned> running_calls{0};
};

class IoLanes;

// A connection's place on its lane, held for the connection's life.
class LaneSeat {
public:
    LaneSeat(IoLanes& lanes, IoLane& lane) : lanes_(lanes), lane_(lane) {}
    ~LaneSeat() { --lane_.connections; }
    LaneSeat(const LaneSeat&) = delete;
    LaneSeat& operator=(const LaneSeat&) = delete;
    IoLane& lane() const { return lane_; }
    IoLanes& lanes() const { return lanes_; }

private:
    IoLanes& lanes_;
    IoLane& lane_;
};

// The I/O threads: each new connection gets a lane nobody else uses while there are fewer
// connections than `most`; beyond that, connections share the lanes that run no call (a
// lane is made past `most` when every lane is inside a call).
class IoLanes {
public:
    explicit IoLanes(unsigned most) : most_(most == 0 ? 1 : most) {}
    // Seats a new connection; `start` runs the thread of a lane made for it.
    IoLane& seat(const std::function<void(IoLane&)>& start);
    // A connection alone on its lane runs its call there (true; end_call_here when it returns):
    // no connection is seated on a lane inside a call while another lane is free of one.
    // A shared lane hands the call off (false).
    bool begin_call_here(IoLane& lane);
    void end_call_here(IoLane& lane);
    void stop();
    size_t size();

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<IoLane>> lanes_;
    unsigned most_;
};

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

// Connections that have not shown the token yet: pages loading their files, or any other
// process on the machine. At most `limit` are kept open; admitting one more closes the
// connection that came first, so connections without the token can never use up the
// descriptors that calls need. Callable from any thread.
class GuestList {
public:
    using Id = uint64_t;
    explicit GuestList(size_t limit) : limit_(limit) {}
    // Admits a connection; `close` shuts it down if it is pushed out later.
    Id admit(std::function<void()> close);
    // The connection showed the token or ended.
    void leave(Id id);
    size_t size();

private:
    std::recursive_mutex mutex_;  // a pushed-out connection may end inside its close
    std::map<Id, std::function<void()>> guests_;  // in order of arrival
    Id next_ = 1;
    size_t limit_;
};

struct LoopbackWindow {
    WindowOptions options;
    bool visible = true;
    bool focused = false;
};

class LoopbackServer : public WindowHost, public std::enable_shared_from_this<LoopbackServer> {
public:
    LoopbackServer(ShellApp& app, const LoopbackOptions& options)
        : app_(app),
          options_(options),
          loop_work_(ioc_.get_executor()),
          accept_work_(accept_ioc_.get_executor()),
          acceptor_(accept_ioc_),
          lanes_(options.io_threads ? options.io_threads : kMostIoThreads),
          token_(random_token()),
          guests_(options.max_guest_connections) {}

    Result<void> listen();
    void listen_on(uint16_t port, beast::error_code& ec);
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
    GuestList& guests() { return guests_; }

    // ---- event sockets (event-loop thread) ----
    // Moves an accepted event socket to the event loop and answers its handshake there.
    void open_event_socket(tcp::socket socket, http::request<http::string_body> request, std::string label);
    void attach(const std::shared_ptr<EventSocket>& socket);
    void detach(const EventSocket* socket);
    void deliver(const std::vector<std::string>& labels, std::shared_ptr<const std::string> message);
    bool window_exists(std::string_view label);

    // ---- WindowHost ----
    Result<void> create_window(const WindowOptions& options) override;
    std::vector<std::string> window_labels() override;
    Result<WindowInfo> window_info(const std::string& label) override;
    Result<void> request_close(const std::string& label) override;
    Result<void> destroy(const std::string& label) override;
    Result<void> set_visible(const std::string& label, bool visible) override;
    Result<void> focus(const std::string& label) override;
    void show_dialog(const std::string&, const DialogRequest&, std::function<void(Result<Json>)> done) override;
    void exit(int code) override;
    void restart() override;
    void post(std::function<void()> task) override;
    void stop();

private:
    void accept();
    void start_accept_thread();
    IoLane& seat_connection();
    void window_gone(const std::string& label);

    ShellApp& app_;
    LoopbackOptions options_;
    net::io_context ioc_{1};  // the event loop: windows, event sockets, timers
    net::io_context accept_ioc_{1};  // the acceptor, on a thread that runs no call
    net::executor_work_guard<net::io_context::executor_type> loop_work_;  // both wait for work until stopped
    net::executor_work_guard<net::io_context::executor_type> accept_work_;
    tcp::acceptor acceptor_;
    IoLanes lanes_;  // connections and calls
    std::string token_;
    GuestList guests_;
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

    bool emit(std::string_view label, std::string_view event, const std::string& payload_json) override;
    bool window_exists(std::string_view label) override;

private:
    std::shared_ptr<LoopbackServer> server_;
};

}  // namespace morvask::shell::loopback
