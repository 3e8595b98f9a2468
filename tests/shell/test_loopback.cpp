// The loopback backend over real sockets: calls dispatched off the event loop, events
// around the WebSocket handshake, the asset route's files and headers, connections that
// send nothing, oversized bodies and the termination signals.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "shell/loopback.h"
#include "shell/shell_app.h"

using namespace morvask;
using namespace morvask::shell;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = boost::asio::ip::tcp;

namespace {

// A command that holds its thread until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;

    void pass() {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    void wait_for_waiter() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waiting > 0; });
    }
    void release() {
        std::lock_guard guard(mutex);
        open = true;
        changed.notify_all();
    }
};

struct Server {
    ShellApp app;
    std::thread thread;
    std::string port, token;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    explicit Server(LoopbackOptions options = {}) {
        CommandTable table;
        table.add(sync_command("echo", [](int value) { return value; }, arg<int>("value")));
        table.add(sync_command("hold", [gate = gate] { gate->pass(); }));
        table.add(on_event_loop(sync_command("hold_loop", [gate = gate] { gate->pass(); })));
        ShellBuilder builder;
        builder.invoke_handler(std::move(table));
        ShellConfig config;
        WindowOptions main;
        main.label = "main";
        config.windows = {main};
        app = builder.build(config, app_capability());
        std::promise<std::string> announced;
        options.announce = [&](const std::string& url) { announced.set_value(url); };
        thread = std::thread([this, options] { run_loopback(app, options); });
        std::string url = announced.get_future().get();  // http://127.0.0.1:<port>/#token=<token>
        size_t colon = url.rfind(':'), slash = url.find('/', colon), equals = url.rfind('=');
        port = url.substr(colon + 1, slash - colon - 1);
        token = url.substr(equals + 1);
    }
    ~Server() {
        gate->release();
        app.services->windows->exit(0);
        thread.join();
        app.core->runtime->drain();
    }
    std::string host() const { return "127.0.0.1:" + port; }
};

// A connection whose reads give up after a few seconds instead of hanging.
struct Client {
    boost::asio::io_context ioc;
    tcp::socket socket{ioc};
    beast::flat_buffer buffer;

    explicit Client(const Server& server) {
        tcp::resolver resolver(ioc);
        boost::asio::connect(socket, resolver.resolve("127.0.0.1", server.port));
    }

    // Runs one asynchronous read to its end or to the time limit.
    template <class Start>
    beast::error_code within_limit(Start start) {
        beast::error_code result = boost::asio::error::timed_out;
        bool done = false;
        start([&](beast::error_code ec, size_t) {
            result = ec;
            done = true;
        });
        ioc.restart();
        ioc.run_for(std::chrono::seconds(5));
        if (!done) {
            socket.cancel();
            ioc.restart();
            ioc.run();
            result = boost::asio::error::timed_out;
        }
        return result;
    }

    http::response<http::string_body> send(http::request<http::string_body> request) {
        http::write(socket, request);
        return read(request.method() == http::verb::head);
    }
    http::response<http::string_body> read(bool head = false) {
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 << 20);
        parser.skip(head);
        beast::error_code ec = within_limit([&](auto done) { http::async_read(socket, buffer, parser, done); });
        if (ec) ADD_FAILURE() << "no answer: " << ec.message();
        return parser.release();
    }
    // True when the server closes the connection (a read ends without data).
    bool closed_by_server() {
        char byte;
        beast::error_code ec =
            within_limit([&](auto done) { socket.async_read_some(boost::asio::buffer(&byte, 1), done); });
        return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
    }
};

// An event socket of window "main" on a client's connection.
struct Events {
    Client& client;
    websocket::stream<tcp::socket&> ws{client.socket};
    beast::flat_buffer buffer;

    Events(Client& c, const Server& server) : client(c) {
        ws.handshake(server.host(), "/events?window=main&token=" + server.token);
    }
    std::string next() {
        buffer.consume(buffer.size());
        beast::error_code ec = client.within_limit([&](auto done) { ws.async_read(buffer, done); });
        if (ec) return "no event: " + ec.message();
        return beast::buffers_to_string(buffer.data());
    }
};

http::request<http::string_body> call_request(const Server& server, const std::string& command, std::string body) {
    http::request<http::string_body> request(http::verb::post, "/ipc/" + command, 11);
    request.set(http::field::host, server.host());
    request.set("X-Ipc-Token", server.token);
    request.set("X-Ipc-Window", "main");
    request.set(http::field::content_type, "application/json");
    request.body() = std::move(body);
    request.prepare_payload();
    return request;
}

std::string percent_encode(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

http::request<http::string_body> asset_request(const Server& server, const fs::path& path, http::verb verb) {
    http::request<http::string_body> request(verb, "/asset/" + percent_encode(path.string()) + "?token=" + server.token, 11);
    request.set(http::field::host, server.host());
    return request;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "loopback-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

TEST(LoopbackCalls, ALongCommandHoldsUpNeitherOtherCallsNorEvents) {
    Server server;
    Client busy(server);
    http::write(busy.socket, call_request(server, "hold", "{}"));
    server.gate->wait_for_waiter();

    Client other(server);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(other.send(call_request(server, "echo", R"({"value":7})")).body(), "7");

    // Events still flow while the command runs.
    Client client(server);
    Events events(client, server);
    server.app.services->routes.listen("main", "during", 1);
    server.app.handle().emit("during", Json(1));
    EXPECT_EQ(events.next(), R"({"event":"during","payload":1})");

    server.gate->release();
    EXPECT_EQ(busy.read().body(), "null");
}

TEST(LoopbackEvents, EventsEmittedRightAfterTheHandshakeAreAllDelivered) {
    Server server;
    server.app.services->routes.listen("main", "burst", 1);
    for (int round = 0; round < 20; ++round) {
        Client client(server);
        Events events(client, server);
        for (int i = 0; i < 50; ++i) server.app.handle().emit("burst", Json(i));
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(events.next(), R"({"event":"burst","payload":)" + std::to_string(i) + "}") << "round " << round;
    }
}

TEST(LoopbackAssets, OnlyRegularFilesAreServedAndNeverAsActiveContent) {
    Server server;
    TempDir dir;
    fs::path page = dir.path() / "page.html";
    std::ofstream(page) << "<script>alert(1)</script>";
    fs::path fifo = dir.path() / "pipe.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    Client client(server);
    for (http::verb verb : {http::verb::get, http::verb::head}) {
        auto answer = client.send(asset_request(server, page, verb));
        EXPECT_EQ(answer.result(), http::status::ok);
        EXPECT_EQ(answer[http::field::content_type], "text/html; charset=utf-8");
        EXPECT_EQ(answer["X-Content-Type-Options"], "nosniff");
        EXPECT_EQ(answer["Content-Security-Policy"], "sandbox");
        if (verb == http::verb::get) {
            EXPECT_EQ(answer.body(), "<script>alert(1)</script>");
        }
    }

    // Opening a FIFO nobody writes to would block: it is refused at once instead, and the
    // server goes on answering.
    for (const fs::path& other : {fifo, dir.path(), fs::path("/dev/zero")}) {
        Client asking(server);
        EXPECT_EQ(asking.send(asset_request(server, other, http::verb::get)).result(), http::status::not_found) << other;
    }
    EXPECT_EQ(Client(server).send(asset_request(server, page, http::verb::get)).result(), http::status::ok);
}

TEST(LoopbackConnections, SilentConnectionsAreClosedAndOthersStillServed) {
    LoopbackOptions options;
    options.head_timeout_ms = 300;
    Server server(options);
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < 50; ++i) silent.push_back(std::make_unique<Client>(server));
    Client half(server);
    std::string partial = "POST /ipc/echo HTTP/1.1\r\nHost: " + server.host() + "\r\n";
    ::send(half.socket.native_handle(), partial.data(), partial.size(), 0);

    Client working(server);
    EXPECT_EQ(working.send(call_request(server, "echo", R"({"value":1})")).body(), "1");

    for (auto& client : silent) EXPECT_TRUE(client->closed_by_server());
    EXPECT_TRUE(half.closed_by_server());
    // A connection that has been answered may wait longer for its next request.
    EXPECT_EQ(working.send(call_request(server, "echo", R"({"value":2})")).body(), "2");
}

TEST(LoopbackConnections, BodiesOverTheCapAreRefusedWith413) {
    Server server;
    Client client(server);
    std::string head = "POST /ipc/echo HTTP/1.1\r\nHost: " + server.host() + "\r\nX-Ipc-Token: " + server.token +
                       "\r\nContent-Type: application/json\r\nContent-Length: 600000000\r\n\r\n";
    boost::asio::write(client.socket, boost::asio::buffer(head));
    EXPECT_EQ(client.read().result(), http::status::payload_too_large);

    // A deeply nested body is refused by the decoder with its text.
    std::string nested = R"({"value":)" + std::string(1 << 20, '[');
    auto answer = Client(server).send(call_request(server, "echo", nested));
    EXPECT_EQ(answer.result(), http::status::bad_request);
    EXPECT_EQ(answer.body(), R"("invalid args `value` for command `echo`: JSON nested deeper than 256 levels")");
}

TEST(LoopbackSignals, TerminationEndsTheProcessWhileTheLoopIsBusy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LoopbackOptions options;
            options.stop_grace_ms = 200;
            Server server(options);
            Client client(server);
            http::write(client.socket, call_request(server, "hold_loop", "{}"));
            server.gate->wait_for_waiter();
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "did not stop in time");
}
