/*
 * Relays UDP datagrams between many clients on one front port and a separate server for each
 * source address, created when its first datagram arrives. A step answers population queries,
 * passes waiting datagrams to the servers, then runs each server and sends its output back from
 * the front port. All sockets are non-blocking, so the read loops end when nothing is left.
 * Nothing is locked, so calls belong on one thread.
 */
#include "standin_fanout.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace standin {

namespace {

constexpr int kPortTries = 50;

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Returns -1 on failure with no socket left open. Port 0 lets the kernel choose.
int open_udp(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t port_of(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

std::string name_of(const sockaddr_in& a) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

// Each round takes any free port and then tries the next one up. If the kernel gives 40000 and
// 40001 is in use, both are given up and a new round begins.
Fanout::Fanout(std::vector<std::string> script_lines) : script_lines_(std::move(script_lines)) {
    for (int i = 0; i < kPortTries && probe_fd_ < 0; ++i) {
        front_fd_ = open_udp(0);
        if (front_fd_ < 0) throw std::runtime_error("cannot bind the stand-in's port");
        port_ = port_of(front_fd_);
        // 65535 has no successor: the sum would wrap to 0, and binding that would succeed on an
        // unrelated port.
        if (port_ < 65535) probe_fd_ = open_udp(uint16_t(port_ + 1));
        // Also closes the front socket of the last failed round, which matters because the
        // destructor does not run when the constructor throws.
        if (probe_fd_ < 0) ::close(front_fd_);
    }
    if (probe_fd_ < 0) throw std::runtime_error("no free pair of ports for the stand-in and its population query");
}

Fanout::~Fanout() {
    for (auto& c : clients_) ::close(c->link_fd);
    ::close(front_fd_);
    ::close(probe_fd_);
}

// Address and port must both match, so two clients on one machine stay apart. The returned
// reference stays good when the list grows, because the list holds pointers to the clients.
Fanout::Client& Fanout::client_for(const sockaddr_in& from, uint64_t now_ms) {
    for (auto& c : clients_)
        if (c->addr.sin_addr.s_addr == from.sin_addr.s_addr && c->addr.sin_port == from.sin_port) return *c;
    auto c = std::make_unique<Client>();
    c->addr = from;
    c->name = name_of(from);
    c->server = std::make_unique<Server>(Script{});
    // The script is applied before the client's first datagram is passed on, so the server is set
    // up when it sees it.
    for (const auto& line : script_lines_) c->server->apply_line(line, now_ms);
    c->link_fd = open_udp(0);
    if (c->link_fd < 0) throw std::runtime_error("cannot open a link socket");
    // Connecting the link lets send and recv work without an address, and the kernel then delivers
    // only what comes from this server.
    sockaddr_in target = loopback(c->server->port());
    if (::connect(c->link_fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
        throw std::runtime_error("cannot link to a client's server");
    clients_.push_back(std::move(c));
    return *clients_.back();
}

void Fanout::answer_probes() {
    for (;;) {
        uint8_t buffer[64];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(probe_fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;
        // Only queries of exactly four bytes are answered; their content is not looked at.
        if (n != 4) continue;
        uint32_t count = uint32_t(clients_.size());
        uint8_t reply[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
        ::sendto(probe_fd_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

void Fanout::step(uint64_t now_ms) {
    // Queries come first, so a client that first appears in this step is counted from the next
    // one.
    answer_probes();
    for (;;) {
        // Larger than any UDP datagram, so nothing is cut short.
        uint8_t buffer[65536];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(front_fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        ::send(client_for(from, now_ms).link_fd, buffer, size_t(n), 0);
    }
    for (auto& c : clients_) {
        // The server runs after the client's datagrams are on its link and before the link is
        // read, so its answers can go out in the same step.
        c->server->step(now_ms);
        for (;;) {
            uint8_t buffer[65536];
            ssize_t n = ::recv(c->link_fd, buffer, sizeof buffer, 0);
            if (n < 0) break;
            ::sendto(front_fd_, buffer, size_t(n), 0, reinterpret_cast<sockaddr*>(&c->addr), sizeof c->addr);
        }
    }
}

bool Fanout::apply_line(const std::string& line, uint64_t now_ms) {
    bool ok = true;
    // The call stands to the left of && so that every server gets the line even after one has
    // refused it. With no clients the result is true, and the line is not kept for clients that
    // come later.
    for (auto& c : clients_) ok = c->server->apply_line(line, now_ms) && ok;
    return ok;
}

std::vector<std::string> Fanout::take_notes() {
    std::vector<std::string> out;
    for (auto& c : clients_) {
        for (const auto& note : c->server->observed().notes) out.push_back(c->name + " " + note);
        c->server->observed().notes.clear();
    }
    return out;
}

}  // namespace standin
