// The loopback backend over real sockets: calls dispatched off the event loop, events
// around the WebSocket handshake, the asset route's files and headers, connections that
// send nothing or never show the token, oversized bodies and the termination signals.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <brotli/encode.h>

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

// A one-file front end: "/" answers with a small page.
EmbeddedTable test_page() {
    static const std::string html = "<!doctype html><html><head></head><body>page</body></html>";
    static const std::string key = "/index.html";
    static const Bytes packed = [] {
        Bytes out(BrotliEncoderMaxCompressedSize(html.size()) + 16);
        size_t size = out.size();
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, html.size(),
                              reinterpret_cast<const uint8_t*>(html.data()), &size, out.data());
        out.resize(size);
        return out;
    }();
    static const EmbeddedFile file{key.data(), key.size(), packed.data(), packed.size(), html.size()};
    return EmbeddedTable(&file, 1);
}

http::request<http::string_body> page_request(const std::string& host) {
    http::request<http::string_body> request(http::verb::get, "/", 11);
    request.set(http::field::host, host);
    return request;
}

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
        table.add(sync_command("pattern", [](uint32_t size) {
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
            for (uint32_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7);
            return RawBytes{AnswerBytes(std::move(bytes), size)};
        }, arg<uint32_t>("size")));
        ShellBuilder builder;
        builder.invoke_handler(std::move(table));
        ShellConfig config;
        WindowOptions main;
        main.label = "main";
        config.windows = {main};
        config.files = test_page();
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

// A process without the token that opens connections, asks for a page on each and never
// reads its answers, in a child of its own (the server keeps the usual descriptor limit).
class Flood {
public:
    Flood(const Server& server, int connections) {
        std::string request = "GET / HTTP/1.1\r\nHost: " + server.host() + "\r\n\r\n";
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(std::stoi(server.port)));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int sent[2], stop[2];
        if (::pipe(sent) != 0 || ::pipe(stop) != 0) throw std::runtime_error("pipe");
        child_ = ::fork();
        if (child_ == 0) {
            // System calls only from here: the parent has threads.
            ::close(sent[0]);
            ::close(stop[1]);
            rlimit room{};
            ::getrlimit(RLIMIT_NOFILE, &room);
            room.rlim_cur = room.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &room);
            for (int i = 0; i < connections; ++i) {
                int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
                if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) ::_exit(2);
            }
            char byte = 1;
            (void)!::write(sent[1], &byte, 1);
            (void)!::read(stop[0], &byte, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(sent[1]);
        ::close(stop[0]);
        char byte = 0;
        all_sent_ = ::read(sent[0], &byte, 1) == 1;
        ::close(sent[0]);
        stop_ = stop[1];
    }
    ~Flood() {
        ::close(stop_);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    bool all_sent() const { return all_sent_; }

private:
    pid_t child_ = -1;
    int stop_ = -1;
    bool all_sent_ = false;
};

// The descriptor limit of this process, lowered for one test.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(limit, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    bool allows(rlim_t count) const { return saved_.rlim_max == RLIM_INFINITY || saved_.rlim_max >= count; }

private:
    rlimit saved_{};
};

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
    // Connections have I/O threads of their own, or share the only one (their calls then
    // run on the delivery pool).
    for (unsigned io_threads : {0u, 1u}) {
        SCOPED_TRACE("io_threads " + std::to_string(io_threads));
        LoopbackOptions options;
        options.io_threads = io_threads;
        Server server(options);
        Client busy(server);
        Client other(server);  // connected before the long command starts
        http::write(busy.socket, call_request(server, "hold", "{}"));
        server.gate->wait_for_waiter();

        Client later(server);
        for (Client* client : {&other, &later})
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(client->send(call_request(server, "echo", R"({"value":7})")).body(), "7");

        // Events still flow while the command runs.
        Client client(server);
        Events events(client, server);
        server.app.services->routes.listen("main", "during", 1);
        server.app.handle().emit("during", Json(1));
        EXPECT_EQ(events.next(), R"({"event":"during","payload":1})");

        server.gate->release();
        EXPECT_EQ(busy.read().body(), "null");
    }
}

TEST(LoopbackCalls, BodiesAndAnswersLargerThanTheSocketBuffersArriveWhole) {
    Server server;
    Client client(server);
    // A body that does not come with its head, and a raw answer the peer has to drain
    // before it is written to its end (a buffer sized without clearing, as batches answer).
    std::string body = R"({"value":9,"padding":")" + std::string(4 << 20, 'x') + "\"}";
    EXPECT_EQ(client.send(call_request(server, "echo", body)).body(), "9");
    auto answer = client.send(call_request(server, "pattern", R"({"size":8388613})"));
    ASSERT_EQ(answer.result(), http::status::ok);
    EXPECT_EQ(answer[http::field::content_type], "application/octet-stream");
    ASSERT_EQ(answer.body().size(), 8388613u);
    size_t wrong = 0;
    for (size_t i = 0; i < answer.body().size(); ++i) wrong += uint8_t(answer.body()[i]) != uint8_t(i * 7);
    EXPECT_EQ(wrong, 0u);
    // The connection goes on with the next call.
    EXPECT_EQ(client.send(call_request(server, "echo", R"({"value":10})")).body(), "10");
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

    // An answered page request without the token does not earn the long wait.
    Client loaded(server);
    EXPECT_EQ(loaded.send(page_request(server.host())).result(), http::status::ok);

    for (auto& client : silent) EXPECT_TRUE(client->closed_by_server());
    EXPECT_TRUE(half.closed_by_server());
    EXPECT_TRUE(loaded.closed_by_server());
    // A connection that has been answered may wait longer for its next request.
    EXPECT_EQ(working.send(call_request(server, "echo", R"({"value":2})")).body(), "2");
}

TEST(LoopbackConnections, AFloodWithoutTheTokenLeavesRoomForCalls) {
    // The usual limit: before connections without the token were bounded, 1,100 of them
    // took every descriptor and no call was accepted until their 300 s ran out.
    DescriptorLimit limit(1024);
    if (!limit.allows(1200)) GTEST_SKIP() << "the flood needs 1,200 descriptors";
    Server server;
    Flood flood(server, 1100);
    ASSERT_TRUE(flood.all_sent());

    Client caller(server);
    EXPECT_EQ(caller.send(call_request(server, "echo", R"({"value":5})")).body(), "5");
    // Pages still load: a request without the token is answered too.
    EXPECT_EQ(Client(server).send(page_request(server.host())).result(), http::status::ok);
    // The caller's connection outlives the flood's.
    EXPECT_EQ(caller.send(call_request(server, "echo", R"({"value":6})")).body(), "6");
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
