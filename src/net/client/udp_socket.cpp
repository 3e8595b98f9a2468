// The real world behind NetEnvironment: non-blocking UDP sockets, the system clock, a
// cryptographically seeded random source and standard error.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

#include "base/log.h"
#include "base/os_error.h"
#include "net/client/net_client.h"
#include "net/client/text.h"

namespace morvask::net {

namespace {

constexpr int kReceiveBufferBytes = 262144;

class UdpSocket final : public DatagramSocket {
public:
    explicit UdpSocket(int fd) : fd_(fd) {}
    ~UdpSocket() override { ::close(fd_); }

    Result<void> send(ByteView datagram) override {
        for (int attempt = 0; attempt < 2; ++attempt) {
            ssize_t n = ::send(fd_, datagram.data(), datagram.size(), 0);
            if (n >= 0) return {};
            // Linux reports an earlier ICMP "port unreachable" on the next call of a connected
            // socket as ECONNREFUSED and clears it; this datagram was not sent, so send it
            // again, as a platform that reports the reset only on receive would have.
            if (errno == ECONNREFUSED && attempt == 0) continue;
            if (errno == EINTR) continue;
            return make_error(os_error_text(errno));
        }
        return make_error(os_error_text(ECONNREFUSED));
    }

    std::optional<size_t> receive(std::span<uint8_t> buffer) override {
        ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_TRUNC);
        // Any error ends this tick's reads: would-block, ECONNREFUSED (the reset of a
        // connected UDP socket), and a datagram larger than the buffer.
        if (n < 0 || static_cast<size_t>(n) > buffer.size()) return std::nullopt;
        return static_cast<size_t>(n);
    }

    // One recvmmsg for the whole batch.
    size_t receive_many(std::span<uint8_t> buffer, size_t slot, std::span<size_t> lengths) override {
        constexpr size_t kMaxBatch = 64;
        size_t wanted = std::min({lengths.size(), kMaxBatch, slot ? buffer.size() / slot : 0});
        std::array<iovec, kMaxBatch> parts;
        std::array<mmsghdr, kMaxBatch> messages;
        for (size_t i = 0; i < wanted; ++i) {
            parts[i] = iovec{buffer.data() + i * slot, slot};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        int n = ::recvmmsg(fd_, messages.data(), static_cast<unsigned>(wanted), MSG_DONTWAIT, nullptr);
        // Any error ends this tick's reads: would-block, and ECONNREFUSED (the reset of a
        // connected UDP socket).
        if (n <= 0) return 0;
        for (int i = 0; i < n; ++i)
            lengths[i] = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) ? slot + 1 : messages[i].msg_len;
        return static_cast<size_t>(n);
    }

private:
    int fd_;
};

Result<std::unique_ptr<DatagramSocket>> open_udp_socket(const std::string& address) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return make_error(os_error_text(errno));
    auto fail = [fd](std::string text) -> Result<std::unique_ptr<DatagramSocket>> {
        ::close(fd);
        return make_error(std::move(text));
    };
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return fail(os_error_text(errno));
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(os_error_text(errno));
    int size = kReceiveBufferBytes;
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

    size_t colon = address.rfind(':');
    if (colon == std::string::npos) return fail("invalid socket address");
    std::string host = address.substr(0, colon);
    std::string port = address.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) return fail(rc == EAI_SYSTEM ? os_error_text(errno) : std::string(::gai_strerror(rc)));
    int connected = ::connect(fd, found->ai_addr, found->ai_addrlen);
    int connect_errno = errno;
    ::freeaddrinfo(found);
    if (connected != 0) return fail(os_error_text(connect_errno));
    return std::unique_ptr<DatagramSocket>(std::make_unique<UdpSocket>(fd));
}

uint32_t secure_random_u32() {
    static std::mutex mutex;
    static std::mt19937 generator = [] {
        std::random_device device;  // getrandom(2) on Linux
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937(seed);
    }();
    std::random_device device;
    std::lock_guard guard(mutex);
    // Fresh kernel randomness mixed into the seeded stream, so values are not predictable
    // from earlier ones.
    return device() ^ generator();
}

}  // namespace

NetEnvironment default_net_environment() {
    NetEnvironment env;
    env.clock = &system_clock();
    env.random_u32 = secure_random_u32;
    env.log = [](std::string_view line) { log_plain(line); };
    env.open_socket = open_udp_socket;
    return env;
}

std::string hex_spaced_upper(ByteView bytes, size_t limit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        if (i) out += ' ';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string hex_list_upper(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "[";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ", ";
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out + "]";
}

std::string hex_list_lower(ByteView bytes, size_t limit) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "[";
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        if (i) out += ", ";
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out + "]";
}

}  // namespace morvask::net
