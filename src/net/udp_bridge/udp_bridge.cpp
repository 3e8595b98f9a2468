#include "net/udp_bridge/udp_bridge.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/log.h"
#include "base/os_error.h"
#include "net/udp_bridge/udp_wire.h"

namespace morvask::net {

namespace {

// Ids run 1, 2, 3 ... for the life of the process, whatever bridge state opens them.
std::atomic<uint32_t> next_socket_id{1};

constexpr const char* kTag = "[UdpBridge] ";

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
};

std::string format_address(const SocketAddress& address) {
    char host[INET6_ADDRSTRLEN] = {};
    if (address.family() == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
    ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
}

// Splits "host:port" or "[v6]:port"; the port must be a number from 0 to 65535.
Result<std::pair<std::string, uint16_t>> split_host_port(const std::string& text) {
    std::string host;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find("]:");
        if (close == std::string::npos) return make_error("invalid socket address");
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const size_t colon = text.rfind(':');
        if (colon == std::string::npos) return make_error("invalid socket address");
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.find(':') != std::string::npos) return make_error("invalid socket address");
    }
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(port) > 65535)
        return make_error("invalid port value");
    return std::make_pair(host, static_cast<uint16_t>(std::stoul(port)));
}

// A literal "ip:port" or "[ipv6]:port", without name resolution.
Result<SocketAddress> parse_literal_address(const std::string& text) {
    auto parts = split_host_port(text);
    if (!parts) return std::move(parts).take_error();
    SocketAddress address;
    const bool bracketed = !text.empty() && text.front() == '[';
    if (bracketed) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
        if (::inet_pton(AF_INET6, parts->first.c_str(), &v6->sin6_addr) != 1) return make_error("invalid socket address");
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(parts->second);
        address.length = sizeof(sockaddr_in6);
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
        if (::inet_pton(AF_INET, parts->first.c_str(), &v4->sin_addr) != 1) return make_error("invalid socket address");
        v4->sin_family = AF_INET;
        v4->sin_port = htons(parts->second);
        address.length = sizeof(sockaddr_in);
    }
    return address;
}

Result<SocketAddress> resolve_first(const std::string& text) {
    auto parts = split_host_port(text);
    if (!parts) return std::move(parts).take_error();
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(parts->second);
    const int status = ::getaddrinfo(parts->first.c_str(), port.c_str(), &hints, &found);
    if (status != 0) return make_error(status == EAI_SYSTEM ? os_error_text(errno) : ::gai_strerror(status));
    SocketAddress address;
    if (found && found->ai_addrlen <= sizeof address.storage) {
        std::memcpy(&address.storage, found->ai_addr, found->ai_addrlen);
        address.length = found->ai_addrlen;
    }
    ::freeaddrinfo(found);
    return address;
}

// A UDP socket bound to `text`; the error is the cause alone.
Result<std::shared_ptr<UdpSocketHandle>> bind_udp(const std::string& text) {
    auto address = parse_literal_address(text);
    if (!address) return std::move(address).take_error();
    const int fd = ::socket(address->family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return make_error(os_error_text(errno));
    auto handle = std::make_shared<UdpSocketHandle>(fd);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->storage), address->length) != 0)
        return make_error(os_error_text(errno));
    return handle;
}

void name_this_thread(const std::string& name) {
    // The system keeps 15 characters of a thread's name.
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

// Receive errors that leave the socket usable: time-outs, interruptions, and the reset and
// refusal a connected UDP socket reports while its peer is not listening (yet).
bool is_passing_receive_error(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNRESET || error == ECONNREFUSED ||
           error == ETIMEDOUT;
}

struct ReceiveThreadParts {
    std::shared_ptr<UdpSocketHandle> socket;
    std::shared_ptr<PoisonableMutex<UdpReceiveQueue>> recv_queue;
    std::shared_ptr<std::atomic<bool>> dead;
    std::shared_ptr<PoisonableMutex<std::optional<std::string>>> error_text;
    std::shared_ptr<std::atomic<uint32_t>> dropped_count;
    std::function<double()> now_ms;
};

void store_hard_error(const ReceiveThreadParts& parts, int error) {
    if (!parts.dead->load()) {
        if (auto text = parts.error_text->lock(); text && !**text) **text = "socket error: " + os_error_text(error);
    }
    parts.dead->store(true);
}

void udp_receive_loop(ReceiveThreadParts parts, uint32_t id) {
    name_this_thread("udp-bridge-" + std::to_string(id));
    Bytes buffer(kUdpReceiveBuffer, 0);
    while (!parts.dead->load()) {
        iovec vector{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(parts.socket->fd, &message, 0);
        if (got < 0) {
            if (is_passing_receive_error(errno)) continue;
            store_hard_error(parts, errno);
            return;
        }
        // Longer datagrams are not carried: the system cut this one short.
        if (message.msg_flags & MSG_TRUNC) {
            store_hard_error(parts, EMSGSIZE);
            return;
        }
        const double now = parts.now_ms();
        auto queue = parts.recv_queue->lock();
        if (!queue) return;
        while ((*queue)->size() > kUdpQueueLimit - 1) {
            (*queue)->pop_front();
            parts.dropped_count->fetch_add(1);
        }
        (*queue)->push_back({now, Bytes(buffer.begin(), buffer.begin() + got)});
    }
}

// A datagram on a connected socket without waiting: a full send buffer is a failed send,
// so no caller ever blocks here, least of all under the map lock.
bool send_datagram(const UdpSocketHandle& socket, ByteView payload) {
    return ::send(socket.fd, payload.data(), payload.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0;
}

void udp_keepalive_loop(std::shared_ptr<PoisonableMutex<UdpSocketMap>> sockets, UdpBridgeTime time) {
    name_this_thread("udp-bridge-keepalive");
    Clock& sleeper = time.sleeper ? *time.sleeper : static_cast<Clock&>(system_clock());
    for (;;) {
        sleeper.sleep_for(kUdpKeepAliveTick);
        if (sockets->poisoned()) return;
        udp_keepalive_tick(*sockets, time.now_ms());
    }
}

}  // namespace

UdpSocketHandle::~UdpSocketHandle() {
    if (fd >= 0) ::close(fd);
}

double epoch_now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return (double(seconds.count()) + double(nanos.count()) / 1e9) * 1000.0;
}

std::shared_ptr<UdpBridgeState> new_udp_bridge_state() { return std::make_shared<UdpBridgeState>(); }

std::string udp_bind_text(const std::optional<std::string>& bind_addr, const std::string& wildcard) {
    if (!bind_addr) return wildcard;
    const std::string_view blanks = " \t\n\r\f\v";
    const size_t first = bind_addr->find_first_not_of(blanks);
    if (first == std::string::npos) return wildcard;
    const std::string trimmed = bind_addr->substr(first, bind_addr->find_last_not_of(blanks) - first + 1);
    return trimmed.find(':') != std::string::npos ? "[" + trimmed + "]:0" : trimmed + ":0";
}

Result<uint32_t> udp_open(UdpBridgeState& state, const std::string& server_addr, const std::optional<std::string>& bind_addr) {
    auto server = resolve_first(server_addr);
    if (!server) return make_error("Bad server address '" + server_addr + "': " + server.error());
    if (server->length == 0) return make_error("Server address '" + server_addr + "' resolved to nothing");
    {
        auto sockets = state.sockets->lock();
        if (!sockets) return std::move(sockets).take_error();
        if ((*sockets)->size() >= state.max_sockets)
            return make_error("Too many UDP bridge sockets open (at most " + std::to_string(state.max_sockets) + ")");
    }
    const std::string wildcard = server->family() == AF_INET6 ? "[::]:0" : "0.0.0.0:0";
    const std::string bind_text = udp_bind_text(bind_addr, wildcard);

    auto socket = bind_udp(bind_text);
    if (!socket) {
        if (bind_text == wildcard) return make_error("Bind " + bind_text + " failed: " + socket.error());
        log_line(kTag, "bind " + bind_text + " failed (" + socket.error() + ") \u2014 falling back to " + wildcard +
                           "; per-IP connection cap applies");
        socket = bind_udp(wildcard);
        if (!socket) return make_error("Bind " + wildcard + " failed: " + socket.error());
    }
    const std::string server_text = format_address(*server);
    if (::connect((*socket)->fd, reinterpret_cast<const sockaddr*>(&server->storage), server->length) != 0)
        return make_error("Connect to " + server_text + " failed: " + os_error_text(errno));
    timeval timeout{0, kUdpReadTimeoutMs * 1000};
    if (::setsockopt((*socket)->fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        return make_error("set_read_timeout failed: " + os_error_text(errno));

    UdpBridgeSocket entry;
    entry.server_addr = server_text;
    entry.socket = std::move(*socket);
    entry.recv_queue = std::make_shared<PoisonableMutex<UdpReceiveQueue>>();
    entry.keepalive = std::make_shared<PoisonableMutex<UdpKeepAlive>>();
    entry.keepalive->lock_ignoring_poison()->last_send_ms = state.time.now_ms();
    entry.dead = std::make_shared<std::atomic<bool>>(false);
    entry.error_text = std::make_shared<PoisonableMutex<std::optional<std::string>>>();
    entry.dropped_count = std::make_shared<std::atomic<uint32_t>>(0);
    const uint32_t id = next_socket_id.fetch_add(1);

    ReceiveThreadParts parts{entry.socket, entry.recv_queue, entry.dead, entry.error_text, entry.dropped_count,
                             state.time.now_ms};
    try {
        std::thread(udp_receive_loop, std::move(parts), id).detach();
    } catch (const std::system_error& e) {
        log_line(kTag, "#" + std::to_string(id) + " receive thread did not start: " + e.what());
    }
    {
        auto sockets = state.sockets->lock();
        if (!sockets) {
            entry.dead->store(true);
            return std::move(sockets).take_error();
        }
        (*sockets)->emplace(id, std::move(entry));
    }
    if (!state.keepalive_started.exchange(true)) {
        try {
            std::thread(udp_keepalive_loop, state.sockets, state.time).detach();
        } catch (const std::system_error& e) {
            log_line(kTag, std::string("keep-alive thread did not start: ") + e.what());
        }
    }
    log_line(kTag, "#" + std::to_string(id) + " " + bind_text + " -> " + server_text);
    return id;
}

Result<void> udp_send(UdpBridgeState& state, ByteView body) {
    auto sockets = state.sockets->lock();
    if (!sockets) return std::move(sockets).take_error();
    const double now = state.time.now_ms();
    return for_each_send_frame(body, [&](uint32_t id, ByteView payload) {
        auto it = (*sockets)->find(id);
        if (it == (*sockets)->end() || it->second.dead->load()) return;
        (void)send_datagram(*it->second.socket, payload);
        if (auto keepalive = it->second.keepalive->lock()) (*keepalive)->last_send_ms = now;
    });
}

Result<Bytes> udp_poll(UdpBridgeState& state, const std::optional<std::vector<uint32_t>>& ids) {
    auto sockets = state.sockets->lock();
    if (!sockets) return std::move(sockets).take_error();
    UdpSocketMap& map = **sockets;
    std::vector<uint32_t> polled;
    if (ids) {
        polled = *ids;
    } else {
        polled.reserve(map.size());
        for (const auto& [id, entry] : map) polled.push_back(id);
    }
    Bytes out;
    out.reserve(4096);
    std::vector<uint32_t> reaped;
    for (const uint32_t id : polled) {
        auto it = map.find(id);
        if (it == map.end()) continue;
        UdpBridgeSocket& entry = it->second;
        if (auto queue = entry.recv_queue->lock()) {
            for (const auto& datagram : **queue) append_datagram_record(out, id, datagram.received_ms, datagram.bytes);
            (*queue)->clear();
        }
        if (entry.dead->load() && !entry.death_reported) {
            std::string reason = "socket closed";
            if (auto text = entry.error_text->lock(); text && **text) reason = ***text;
            append_death_record(out, id, reason);
            entry.death_reported = true;
            reaped.push_back(id);
        }
    }
    for (const uint32_t id : reaped) {
        auto it = map.find(id);
        log_line(kTag, "#" + std::to_string(id) + " reaped after death report (" + it->second.server_addr + ")");
        map.erase(it);
    }
    return out;
}

Result<void> udp_keepalive(UdpBridgeState& state, uint32_t id, const std::vector<uint8_t>& data, double interval_ms) {
    auto sockets = state.sockets->lock();
    if (!sockets) return std::move(sockets).take_error();
    auto it = (*sockets)->find(id);
    if (it == (*sockets)->end()) return {};
    auto keepalive = it->second.keepalive->lock();
    if (!keepalive) return std::move(keepalive).take_error();
    if (data.empty())
        (*keepalive)->payload.reset();
    else
        (*keepalive)->payload = Bytes(data.begin(), data.end());
    (*keepalive)->interval_ms = interval_ms;
    return {};
}

Result<void> udp_close(UdpBridgeState& state, uint32_t id) {
    auto sockets = state.sockets->lock();
    if (!sockets) return std::move(sockets).take_error();
    auto it = (*sockets)->find(id);
    if (it == (*sockets)->end()) return {};
    UdpBridgeSocket entry = std::move(it->second);
    (*sockets)->erase(it);
    entry.dead->store(true);
    log_line(kTag, "#" + std::to_string(id) + " closed (" + entry.server_addr + ")");
    return {};
}

Result<uint64_t> udp_close_all(UdpBridgeState& state) {
    auto sockets = state.sockets->lock();
    if (!sockets) return std::move(sockets).take_error();
    UdpSocketMap taken;
    taken.swap(**sockets);
    for (auto& [id, entry] : taken) entry.dead->store(true);
    return uint64_t(taken.size());
}

Result<Json> udp_stats(UdpBridgeState& state) {
    auto sockets = state.sockets->lock();
    if (!sockets) return std::move(sockets).take_error();
    Json out = Json::array();
    for (const auto& [id, entry] : **sockets) {
        uint32_t queued = 0;
        if (auto queue = entry.recv_queue->lock()) queued = uint32_t((*queue)->size());
        out.push_back(Json::array({id, queued, entry.dropped_count->load(), entry.dead->load()}));
    }
    return out;
}

void udp_keepalive_tick(PoisonableMutex<UdpSocketMap>& sockets, double now_ms) {
    struct Due {
        std::shared_ptr<UdpSocketHandle> socket;
        std::shared_ptr<PoisonableMutex<UdpKeepAlive>> keepalive;
        std::shared_ptr<std::atomic<bool>> dead;
    };
    std::vector<Due> snapshot;
    {
        auto map = sockets.lock();
        if (!map) return;
        snapshot.reserve((*map)->size());
        for (const auto& [id, entry] : **map) snapshot.push_back({entry.socket, entry.keepalive, entry.dead});
    }
    for (const auto& item : snapshot) {
        if (item.dead->load()) continue;
        auto keepalive = item.keepalive->lock();
        if (!keepalive) continue;
        UdpKeepAlive& record = **keepalive;
        if (record.interval_ms > 0 && now_ms - record.last_send_ms > record.interval_ms && record.payload &&
            send_datagram(*item.socket, *record.payload))
            record.last_send_ms = now_ms;
    }
}

}  // namespace morvask::net
