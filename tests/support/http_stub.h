/*
 * Gives tests a real loopback server inside their own process. The constructor binds a port,
 * starts to listen and spawns one thread, whose loop accepts a client, reads one request, records
 * it, asks the routed handler for a response, sends it and closes. The test's thread and the
 * server thread share the routes and the request log under one mutex. A pipe carries the stop
 * signal: once a byte is in it, the waits that poll it end. Destroying the stub stops it and joins
 * the thread.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: routes by path to handlers that answer
// with a status, headers and a body (with a Content-Length, chunked, or ended by closing
// the connection), or that stall until the stub stops. Every request is recorded.
// One connection at a time; every answer closes its connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morvask::testing {

struct StubRequest {
    std::string method;
    std::string target;  // path and query as sent
    // A list, so the order, the spelling and any duplicates survive as they were sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Ignores case in names, as HTTP does, and returns the first match; a later duplicate can be
    // reached only through `headers`.
    std::optional<std::string> header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            // std::equal is given no end for `name`, so without this check a longer key would make
            // it read past the end.
            if (key.size() != name.size()) continue;
            // The casts are needed because a char above 0x7f may be negative, and tolower is
            // undefined for negative values other than EOF.
            bool same = std::equal(key.begin(), key.end(), name.begin(),
                                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
            if (same) return value;
        }
        return std::nullopt;
    }
};

struct StubResponse {
    // The first two tell the client where the body ends. With Close no length header is written
    // and the end of the connection marks it.
    enum class Framing { ContentLength, Chunked, Close };

    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Framing framing = Framing::ContentLength;
    // Zero is raised to one byte when the body is sent.
    size_t chunk_size = 16 * 1024;  // for Chunked
    // The framing header still goes out, so the client is left waiting for a body.
    bool stall_after_head = false;  // send the head, then nothing until the stub stops
    // The client gets no byte at all, though its request is already recorded. This is checked
    // before stall_after_head and wins over it.
    bool stall_before_head = false;
    // Above zero: the body goes out in pieces of `chunk_size` with this pause between them
    // (a slow or dripping server); the stub's stop ends the drip.
    std::chrono::milliseconds chunk_pause{0};

    // Sets no Content-Type, unlike `json`; a caller that needs one adds it to `headers`.
    static StubResponse text(int status, std::string reason, std::string body) {
        StubResponse r;
        r.status = status;
        r.reason = std::move(reason);
        r.body = std::move(body);
        return r;
    }
    static StubResponse json(std::string body) {
        StubResponse r;
        r.body = std::move(body);
        r.headers.push_back({"Content-Type", "application/json"});
        return r;
    }
    // The location goes out as given, relative or absolute, and the status is not checked to be a
    // redirect.
    static StubResponse redirect(int status, std::string location) {
        StubResponse r;
        r.status = status;
        r.reason = "Redirect";
        r.headers.push_back({"Location", std::move(location)});
        return r;
    }
};

// The server thread holds `this`. The mutex and atomic members rule out copying and moving, which
// keeps that pointer valid.
class HttpStub {
public:
    using Handler = std::function<StubResponse(const StubRequest&)>;

    // The thread starts last, once the listener and the pipe it polls exist. As listen has already
    // run by then, a test may connect as soon as the constructor returns: the backlog holds the
    // client until the thread accepts it.
    HttpStub() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("stub: socket");
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so stubs that run side by side do not clash.
        address.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
            throw std::runtime_error("stub: bind");
        // getsockname overwrites `address` with the port the kernel chose, in network byte order,
        // hence the ntohs.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (::pipe(stop_pipe_) != 0) throw std::runtime_error("stub: pipe");
        thread_ = std::thread([this] { serve(); });
    }

    // The join inside must come before the members go: destroying a thread that is still joinable
    // ends the process.
    ~HttpStub() { stop(); }

    // May be called early to end a stall; the destructor's call then does nothing. It waits for a
    // running handler to return, so a handler must not call it.
    void stop() {
        // exchange sets the flag and tells whether it was set before, so the descriptors are
        // closed once.
        if (stopped_.exchange(true)) return;
        char byte = 1;
        (void)!::write(stop_pipe_[1], &byte, 1);
        // Join before closing: the thread still polls these descriptors, and a closed number could
        // be given to another file.
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
        ::close(stop_pipe_[0]);
        ::close(stop_pipe_[1]);
    }

    uint16_t port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // `path` brings its own leading slash, as in url("/a").
    std::string url(const std::string& path) const { return base() + path; }

    // Requests whose path (without the query) equals `path`. Unrouted paths answer 404.
    void route(const std::string& path, Handler handler) {
        // The server thread looks routes up under the same mutex, so a route may be added or
        // replaced while it runs.
        std::lock_guard guard(mutex_);
        routes_[path] = std::move(handler);
    }
    void route(const std::string& path, StubResponse response) {
        // The lambda owns a copy of the response and hands out a new copy per request, so the
        // route can answer again and again.
        route(path, [response](const StubRequest&) { return response; });
    }

    // A copy, so a test can walk through it while further requests arrive.
    std::vector<StubRequest> requests() const {
        std::lock_guard guard(mutex_);
        return requests_;
    }
    // A request is counted before its answer is made, so a client that has its answer is already
    // included.
    size_t request_count() const {
        std::lock_guard guard(mutex_);
        return requests_.size();
    }

private:
    // True when `fd` has something to report, false when the stub is stopping or poll fails.
    bool wait_readable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        for (;;) {
            int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            // The stop pipe is looked at before `fd`, so a busy client cannot keep the stub
            // running.
            if (ready < 0 || (fds[1].revents & POLLIN)) return false;
            // Any event counts, not just POLLIN: after a hang-up the caller's recv returns 0 and
            // it gives up by itself.
            if (fds[0].revents) return true;
        }
    }

    // False when the stub stops during the pause.
    bool pause(std::chrono::milliseconds duration) {
        pollfd fd{stop_pipe_[0], POLLIN, 0};
        // poll serves as a sleep that the stop byte can cut short; 0 means the time ran out.
        return ::poll(&fd, 1, static_cast<int>(duration.count())) == 0;
    }

    // The stop byte is never read out of the pipe, so this returns at once when the stop came
    // earlier.
    void wait_for_stop() {
        pollfd fd{stop_pipe_[0], POLLIN, 0};
        while (::poll(&fd, 1, -1) < 0 && errno == EINTR) {
        }
    }

    static bool send_all(int fd, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns writing to a
            // closed peer into an error; without it SIGPIPE would end the test process.
            ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Gives nothing when the client closes early, recv fails or the stub stops; such a request is
    // neither recorded nor answered. The body's length comes from Content-Length alone, and
    // without that header no more is read after the head.
    std::optional<StubRequest> read_request(int fd) {
        std::string data;
        char buffer[8192];
        size_t head_end = std::string::npos;
        // Searches all the data again after each recv, since the blank line may be split between
        // two reads.
        while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
            if (!wait_readable(fd)) return std::nullopt;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            data.append(buffer, static_cast<size_t>(n));
        }
        StubRequest request;
        std::string head = data.substr(0, head_end);
        size_t line_end = head.find("\r\n");
        std::string first = head.substr(0, line_end);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // from 4.
        size_t space1 = first.find(' ');
        size_t space2 = first.find(' ', space1 + 1);
        request.method = first.substr(0, space1);
        request.target = first.substr(space1 + 1, space2 - space1 - 1);
        // The CRLF that ends the last line was cut off with the blank line, so a request without
        // headers has none left here, and the last header has none below.
        size_t position = line_end == std::string::npos ? head.size() : line_end + 2;
        while (position < head.size()) {
            size_t end = head.find("\r\n", position);
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(position, end - position);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                // A value of spaces alone gives npos here, and the erase then empties it.
                value.erase(0, value.find_first_not_of(' '));
                request.headers.push_back({line.substr(0, colon), value});
            }
            position = end + 2;
        }
        size_t length = 0;
        if (auto value = request.header("Content-Length")) length = std::stoul(*value);
        // The last recv may have brought the start of the body along with the head.
        request.body = data.substr(head_end + 4);
        while (request.body.size() < length) {
            if (!wait_readable(fd)) return std::nullopt;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        return request;
    }

    void answer(int fd, const StubRequest& request) {
        // Copied under the lock and called after it is released, so a handler may itself use
        // `route` or `requests`; the mutex is not recursive.
        Handler handler;
        {
            std::lock_guard guard(mutex_);
            requests_.push_back(request);
            // Without a '?' find gives npos and substr takes the whole target.
            std::string path = request.target.substr(0, request.target.find('?'));
            auto found = routes_.find(path);
            if (found != routes_.end()) handler = found->second;
        }
        StubResponse response = handler ? handler(request) : StubResponse::text(404, "Not Found", "no route");
        if (response.stall_before_head) {
            wait_for_stop();
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
        if (response.framing == StubResponse::Framing::ContentLength)
            head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        if (response.framing == StubResponse::Framing::Chunked) head += "Transfer-Encoding: chunked\r\n";
        head += "Connection: close\r\n\r\n";
        if (!send_all(fd, head)) return;
        if (response.stall_after_head) {
            wait_for_stop();
            return;
        }
        // A HEAD answer keeps the Content-Length of the body it leaves out.
        if (request.method == "HEAD") return;
        if (response.framing == StubResponse::Framing::Chunked) {
            size_t step = std::max<size_t>(1, response.chunk_size);
            for (size_t offset = 0; offset < response.body.size(); offset += step) {
                // The pause falls between pieces, so the first one leaves at once.
                if (offset > 0 && response.chunk_pause.count() > 0 && !pause(response.chunk_pause)) return;
                std::string piece = response.body.substr(offset, step);
                char size_text[32];
                std::snprintf(size_text, sizeof size_text, "%zx\r\n", piece.size());
                if (!send_all(fd, size_text + piece + "\r\n")) return;
            }
            // The chunk of size zero ends the body; without it the client would take the answer as
            // cut short.
            send_all(fd, "0\r\n\r\n");
        } else if (response.chunk_pause.count() > 0) {
            // The same drip for the other two framings, with the bare bytes and no size lines.
            size_t step = std::max<size_t>(1, response.chunk_size);
            for (size_t offset = 0; offset < response.body.size(); offset += step) {
                if (offset > 0 && !pause(response.chunk_pause)) return;
                if (!send_all(fd, response.body.substr(offset, step))) return;
            }
        } else {
            send_all(fd, response.body);
        }
    }

    // A stalled or dripping answer holds this loop, so later clients wait in the backlog
    // meanwhile.
    void serve() {
        for (;;) {
            if (!wait_readable(listener_)) return;
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // The client may have gone between poll and accept; wait for the next one.
            if (client < 0) continue;
            if (std::optional<StubRequest> request = read_request(client)) answer(client, *request);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
            if (stopped_) return;
        }
    }

    int listener_ = -1;
    // `wait_readable`, `pause` and `wait_for_stop` poll end 0, and `stop` writes to end 1.
    int stop_pipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<bool> stopped_{false};
    // Guards routes_ and requests_; mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::vector<StubRequest> requests_;
    std::thread thread_;
};

}  // namespace morvask::testing
