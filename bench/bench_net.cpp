// Reliable messages between the game client and a peer over UDP on 127.0.0.1, on the real
// clock, against a bare UDP reliable loop with the same message size; the client's socket
// calls per message; and the wake-ups of the net-event pump with and without a connection.
//
// BM_ReliableAgainstBareLoop runs rounds of each side by turn (so both see the same load of
// the shared machine) and reports, as medians over the rounds:
//   s2c_ratio, c2s_ratio   client messages per second / bare loop messages per second
//   s2c_calls_per_msg      the client's socket calls (send + receive) per message received
//   c2s_calls_per_msg      the same per message sent
// BM_PumpWakeups reports the pump thread's context switches per second, counted from
// /proc/self/task/<tid>/status, idle and then connected.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <thread>

#include "net/client/connection.h"
#include "net/client/pump.h"
#include "net/client/reliable.h"
#include "net/client/tick.h"
#include "net/protocol/crc32.h"
#include "standin_server.h"

namespace {

using namespace morvask;
using namespace morvask::net;

constexpr size_t kMessageSize = 64;  // one game packet: opcode and 63 bytes
constexpr size_t kBatch = 256;       // messages in flight per round
constexpr int kRounds = 41;

uint64_t now_ms() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A non-blocking UDP socket on 127.0.0.1 with an ephemeral port.
int loopback_socket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
    int size = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return fd;
}

sockaddr_in address_of(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

void connect_to(int fd, int peer) {
    sockaddr_in address = address_of(peer);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// The reference: a sender numbering its messages, a receiver that takes every waiting
// datagram and answers one cumulative acknowledgement per wake-up, each with plain
// send/recv, on one thread by turns like the client and its peer below.
struct BareLoop {
    int sender = loopback_socket();
    int receiver = loopback_socket();
    BareLoop() {
        connect_to(sender, receiver);
        connect_to(receiver, sender);
    }
    ~BareLoop() {
        ::close(sender);
        ::close(receiver);
    }
    void round(uint32_t& next_seq) {
        uint8_t message[4 + kMessageSize] = {};
        uint32_t first = next_seq, last = next_seq + kBatch - 1;
        for (size_t i = 0; i < kBatch; ++i) {
            uint32_t seq = next_seq++;
            std::memcpy(message, &seq, 4);
            (void)::send(sender, message, sizeof message, 0);
        }
        uint32_t acked = first - 1, received = first - 1;
        while (acked != last) {
            uint8_t buffer[4096];
            bool got = false;
            for (;;) {
                ssize_t n = ::recv(receiver, buffer, sizeof buffer, 0);
                if (n < 4) break;
                std::memcpy(&received, buffer, 4);
                got = true;
            }
            if (got) (void)::send(receiver, &received, 4, 0);
            for (;;) {
                ssize_t n = ::recv(sender, buffer, sizeof buffer, 0);
                if (n < 4) break;
                std::memcpy(&acked, buffer, 4);
            }
        }
    }
};

// The client's socket with a count of its calls; each call is one system call.
class CountingSocket final : public DatagramSocket {
public:
    CountingSocket(std::unique_ptr<DatagramSocket> inner, uint64_t& calls) : inner_(std::move(inner)), calls_(calls) {}
    Result<void> send(ByteView datagram) override {
        ++calls_;
        return inner_->send(datagram);
    }
    std::optional<size_t> receive(std::span<uint8_t> buffer) override {
        ++calls_;
        return inner_->receive(buffer);
    }
    size_t receive_many(std::span<uint8_t> buffer, size_t slot, std::span<size_t> lengths) override {
        ++calls_;
        return inner_->receive_many(buffer, slot, lengths);
    }

private:
    std::unique_ptr<DatagramSocket> inner_;
    uint64_t& calls_;
};

// A lean zone peer: answers the connection request, sends data frames, acknowledges the
// client's frames cumulatively once per wake-up, with the CRC trailer both ways.
struct LeanPeer {
    static constexpr uint32_t kSeed = 0x1234ABCD;
    static constexpr uint8_t kCrcLen = 2;
    int fd = loopback_socket();
    uint64_t client_calls = 0;
    NetClient client{[this] {
        NetEnvironment env = default_net_environment();
        env.log = [](std::string_view) {};
        env.open_socket = [this](const std::string& address) -> Result<std::unique_ptr<DatagramSocket>> {
            auto opened = default_net_environment().open_socket(address);
            if (!opened) return std::move(opened).take_error();
            return std::unique_ptr<DatagramSocket>(std::make_unique<CountingSocket>(std::move(*opened), client_calls));
        };
        return env;
    }()};
    CrcState crc{kSeed, true};
    uint16_t send_seq = 0;
    Bytes out;

    LeanPeer() {
        if (!connect_zone(client, "127.0.0.1:" + std::to_string(ntohs(address_of(fd).sin_port))))
            throw std::runtime_error("connect failed");
        uint8_t request[64];
        sockaddr_in from{};
        socklen_t from_length = sizeof from;
        while (::recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &from_length) < 0) {
        }
        ::connect(fd, reinterpret_cast<sockaddr*>(&from), from_length);
        Bytes initial = {0x00, 0x02};
        for (int shift = 24; shift >= 0; shift -= 8) initial.push_back(uint8_t(uint32_t(client.conn_id) >> shift));
        for (int shift = 24; shift >= 0; shift -= 8) initial.push_back(uint8_t(kSeed >> shift));
        initial.push_back(kCrcLen);
        initial.resize(21, 0);
        (void)::send(fd, initial.data(), initial.size(), 0);
        while (client.state != ConnState::Connected) client_tick(client);
        client.events.clear();
    }
    ~LeanPeer() { ::close(fd); }

    void send_frame(uint8_t type, uint16_t seq, ByteView payload) {
        Bytes frame = {0x00, type, uint8_t(seq >> 8), uint8_t(seq)};
        frame.insert(frame.end(), payload.begin(), payload.end());
        write_with_crc(out, frame, crc, kCrcLen);
        (void)::send(fd, out.data(), out.size(), 0);
    }
    // Reads everything waiting; acknowledges the newest data frame; answers the highest ack.
    std::optional<uint16_t> drain(std::optional<uint16_t>& acked_by_client) {
        std::optional<uint16_t> newest;
        uint8_t buffer[4096];
        for (;;) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 4 + kCrcLen) break;
            if (buffer[0] != 0) continue;
            uint16_t seq = uint16_t(buffer[2] << 8 | buffer[3]);
            if (buffer[1] == 0x09) newest = seq;
            if (buffer[1] == 0x15) acked_by_client = seq;
        }
        if (newest) send_frame(0x15, *newest, {});
        return newest;
    }

    // The peer sends kBatch messages; the client receives them.
    void server_to_client_round(const Bytes& message) {
        uint16_t last = 0;
        for (size_t i = 0; i < kBatch; ++i) send_frame(0x09, last = send_seq++, message);
        size_t delivered = 0;
        std::optional<uint16_t> acked;
        while (delivered < kBatch || acked != last) {
            client_tick(client);
            delivered += client.events.size();
            client.events.clear();
            (void)drain(acked);
        }
    }
    // The client sends kBatch messages; the peer receives them.
    void client_to_server_round(const Bytes& message) {
        for (size_t i = 0; i < kBatch; ++i) (void)send_reliable(client, 0, message, false);
        std::optional<uint16_t> ignored;
        while (!client.streams[0].unacked.empty()) {
            (void)drain(ignored);
            client_tick(client);
        }
    }
};

void BM_ReliableAgainstBareLoop(benchmark::State& state) {
    Bytes message(kMessageSize, 0x5A);
    message[0] = 200;  // no handler: one RawPacket per delivery
    std::vector<double> s2c_ratio, c2s_ratio, s2c_calls, c2s_calls;
    for (auto _ : state) {
        BareLoop bare;
        LeanPeer peer;
        uint32_t bare_seq = 1;
        for (int round = 0; round < kRounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            bare.round(bare_seq);
            double bare_rate = kBatch / seconds_since(start);

            uint64_t calls = peer.client_calls;
            start = std::chrono::steady_clock::now();
            peer.server_to_client_round(message);
            s2c_ratio.push_back(kBatch / seconds_since(start) / bare_rate);
            s2c_calls.push_back(double(peer.client_calls - calls) / kBatch);

            calls = peer.client_calls;
            start = std::chrono::steady_clock::now();
            peer.client_to_server_round(message);
            c2s_ratio.push_back(kBatch / seconds_since(start) / bare_rate);
            c2s_calls.push_back(double(peer.client_calls - calls) / kBatch);
        }
    }
    state.counters["s2c_ratio"] = median(s2c_ratio);
    state.counters["c2s_ratio"] = median(c2s_ratio);
    state.counters["s2c_calls_per_msg"] = median(s2c_calls);
    state.counters["c2s_calls_per_msg"] = median(c2s_calls);
}
BENCHMARK(BM_ReliableAgainstBareLoop)->Iterations(3)->Unit(benchmark::kMillisecond);

// Messages per second against the stand-in zone server (a test peer with a window of 32).
struct StandinLink {
    standin::Server server{standin::Script{}};
    NetClient client{[] {
        NetEnvironment env = default_net_environment();
        env.log = [](std::string_view) {};
        return env;
    }()};

    StandinLink() {
        if (!connect_zone(client, server.address())) throw std::runtime_error("connect failed");
        while (client.state != ConnState::Connected) step();
    }
    void step() {
        server.step(now_ms());
        client_tick(client);
    }
};

void BM_ServerToClientReliable(benchmark::State& state) {
    StandinLink link;
    const size_t batch = static_cast<size_t>(state.range(0));
    Bytes message(kMessageSize, 0x11);
    message[0] = 200;
    for (auto _ : state) {
        link.client.events.clear();
        for (size_t i = 0; i < batch; ++i) link.server.send_reliable(message, 0, now_ms());
        while (link.client.events.size() < batch || link.server.reliable_backlog(0) > 0) link.step();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch));
}
BENCHMARK(BM_ServerToClientReliable)->Arg(32)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_ClientToServerReliable(benchmark::State& state) {
    StandinLink link;
    const size_t batch = static_cast<size_t>(state.range(0));
    Bytes message(kMessageSize, 0x22);
    message[0] = 200;
    for (auto _ : state) {
        link.server.observed().reliable_in_order.clear();
        for (size_t i = 0; i < batch; ++i) (void)send_reliable(link.client, 0, message, false);
        while (link.server.observed().reliable_in_order.size() < batch || !link.client.streams[0].unacked.empty())
            link.step();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch));
}
BENCHMARK(BM_ClientToServerReliable)->Arg(32)->Arg(512)->Unit(benchmark::kMillisecond);

// Context switches of the thread named `name` in this process so far.
std::optional<uint64_t> context_switches(const std::string& name) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return std::nullopt;
    std::optional<uint64_t> found;
    while (dirent* entry = ::readdir(tasks)) {
        std::string tid = entry->d_name;
        if (tid == "." || tid == "..") continue;
        std::ifstream comm("/proc/self/task/" + tid + "/comm");
        std::string comm_name;
        std::getline(comm, comm_name);
        if (comm_name != name) continue;
        std::ifstream status("/proc/self/task/" + tid + "/status");
        uint64_t total = 0;
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                total += std::stoull(line.substr(line.find(':') + 1));
        found = total;
    }
    ::closedir(tasks);
    return found;
}

double wakeups_per_second(std::chrono::milliseconds window) {
    auto before = context_switches("net-pump");
    std::this_thread::sleep_for(window);
    auto after = context_switches("net-pump");
    if (!before || !after) return -1;
    return double(*after - *before) * 1000.0 / double(window.count());
}

void BM_PumpWakeups(benchmark::State& state) {
    auto net = new_net_state([] {
        NetEnvironment env = default_net_environment();
        env.log = [](std::string_view) {};
        return env;
    }());
    std::thread([net] { net_event_pump(net, [](const Json&) {}); }).detach();
    standin::Server server{standin::Script{}};
    std::atomic<bool> serving{true};
    std::thread server_thread([&] {
        while (serving) {
            server.step(now_ms());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the pump reaches its wait
    double idle = 0, connected = 0;
    for (auto _ : state) {
        idle = wakeups_per_second(std::chrono::milliseconds(2000));
        (void)connect_zone(**net->lock(), server.address());
        connected = wakeups_per_second(std::chrono::milliseconds(2000));
        disconnect(**net->lock(), "Client disconnected");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    serving = false;
    server_thread.join();
    state.counters["idle_wakeups_per_s"] = idle;
    state.counters["connected_wakeups_per_s"] = connected;
}
BENCHMARK(BM_PumpWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
