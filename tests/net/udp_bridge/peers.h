#pragma once
// Local UDP peers on 127.0.0.1 for the bridge suites: one that echoes every datagram and
// one that keeps what it receives for the test to read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "base/byte_io.h"

namespace udp_test {

using morvask::Bytes;

class LocalPeer {
public:
    LocalPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LocalPeer() { ::close(fd_); }
    LocalPeer(const LocalPeer&) = delete;
    LocalPeer& operator=(const LocalPeer&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    uint16_t port() const { return port_; }

    // The next datagram and where it came from, waiting at most `limit`.
    std::optional<Bytes> receive(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        timeval timeout{long(limit.count() / 1000), long(limit.count() % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        Bytes buffer(65536);
        socklen_t length = sizeof from_;
        const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from_), &length);
        if (got < 0) return std::nullopt;
        buffer.resize(size_t(got));
        return buffer;
    }
    // Sends to whoever sent the last datagram received.
    void reply(const Bytes& bytes) {
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&from_), sizeof from_);
    }

protected:
    int fd_ = -1;
    uint16_t port_ = 0;
    sockaddr_in from_{};
};

// Echoes every datagram back to its sender until destroyed.
class EchoPeer : public LocalPeer {
public:
    EchoPeer() {
        thread_ = std::thread([this] {
            while (!stop_) {
                if (auto datagram = receive(std::chrono::milliseconds(20))) reply(*datagram);
            }
        });
    }
    ~EchoPeer() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace udp_test
