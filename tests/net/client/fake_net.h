/*
 * Lets a NetClient run without network or real time. FakeNet::env() builds an environment whose
 * hooks lead back into the FakeNet, and each socket opened through it shares one FakeWire with the
 * test. Datagrams queued in inbound reach the client through receive, and what it sends ends up in
 * sent. The hooks keep pointers to the FakeNet, so it must outlive the client and stay at the same
 * address. The free functions build server datagrams, and the fixture performs the handshake.
 */
#pragma once
// A client on fake time with an in-memory socket: what it sends is recorded, what the
// test queues is received on the next tick, log lines are collected.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "net/client/datagram.h"
#include "net/client/connection.h"
#include "net/client/net_client.h"

namespace morvask::net::testing {

// Owned jointly by the test and the sockets, so the records remain readable after the client drops
// its socket.
struct FakeWire {
    std::deque<Bytes> inbound;
    std::vector<Bytes> sent;
    bool fail_sends = false;
    bool fail_open = false;
    int opened = 0;
};

class FakeSocket final : public DatagramSocket {
public:
    explicit FakeSocket(std::shared_ptr<FakeWire> wire) : wire_(std::move(wire)) {}
    Result<void> send(ByteView datagram) override {
        // A failed send is not recorded, so sent holds only datagrams that were accepted.
        if (wire_->fail_sends) return make_error("Network is unreachable (os error 101)");
        wire_->sent.emplace_back(datagram.begin(), datagram.end());
        return {};
    }
    std::optional<size_t> receive(std::span<uint8_t> buffer) override {
        if (wire_->inbound.empty()) return std::nullopt;
        Bytes d = std::move(wire_->inbound.front());
        wire_->inbound.pop_front();
        // The datagram has already left the queue, so one larger than the buffer is lost and looks
        // to the caller like an empty queue. One of exactly the buffer size still fits.
        if (d.size() > buffer.size()) return std::nullopt;
        std::copy(d.begin(), d.end(), buffer.begin());
        return d.size();
    }

private:
    std::shared_ptr<FakeWire> wire_;
};

struct FakeNet {
    FakeClock clock;
    std::shared_ptr<FakeWire> wire = std::make_shared<FakeWire>();
    std::vector<std::string> log;
    // Stays the same from call to call until a test changes it, which makes values derived from it
    // predictable.
    uint32_t next_random = 0x11223344;

    NetEnvironment env() {
        NetEnvironment e;
        e.clock = &clock;
        e.random_u32 = [this] { return next_random; };
        e.log = [this](std::string_view line) { log.emplace_back(line); };
        e.open_socket = [this](const std::string&) -> Result<std::unique_ptr<DatagramSocket>> {
            if (wire->fail_open) return make_error("Name or service not known");
            // Counts successful opens only. A reopened socket uses the same wire, so datagrams
            // still queued carry over.
            wire->opened += 1;
            return std::unique_ptr<DatagramSocket>(std::make_unique<FakeSocket>(wire));
        };
        return e;
    }

    // Compares whole lines; use logged_containing for a fragment.
    bool logged(const std::string& text) const {
        for (const auto& line : log)
            if (line == text) return true;
        return false;
    }
    bool logged_containing(const std::string& text) const {
        for (const auto& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    void advance_ms(int64_t ms) { clock.advance(std::chrono::milliseconds(ms)); }
};

// SC_Initial as the server sends it.
inline Bytes sc_initial(int32_t conn_id, uint32_t seed, uint8_t crc_len) {
    // Builds 21 bytes: two header bytes, the connection id and the seed with the high byte first,
    // crc_len at offset 10, then ten fixed bytes. An id of 0x11223344 is written as 11 22 33 44.
    Bytes d = {0x00, 0x02};
    for (int i = 3; i >= 0; --i) d.push_back(uint8_t(uint32_t(conn_id) >> (8 * i)));
    for (int i = 3; i >= 0; --i) d.push_back(uint8_t(seed >> (8 * i)));
    d.push_back(crc_len);
    d.insert(d.end(), {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0, 0, 0, 0});
    return d;
}

// A big-endian system frame: 0x00, type, u16 sequence, payload.
inline Bytes frame(uint8_t type, uint16_t seq, Bytes payload = {}) {
    // For example, type 5 with sequence 258 and payload 09 gives 00 05 01 02 09.
    Bytes d = {0x00, type, uint8_t(seq >> 8), uint8_t(seq)};
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

// A client connected to a zone that has answered the handshake; events and sends so far
// are cleared.
struct ConnectedClientTest : ::testing::Test {
    // Must be declared before client, whose environment points into it; this order also destroys
    // the client first.
    FakeNet net;
    NetClient client{net.env()};

    void SetUp() override {
        ASSERT_TRUE(connect_zone(client, "127.0.0.1:5000"));
        // Needs the conn_id that connect_zone has set, so it cannot come earlier. The answer is
        // handed straight to the handler, bypassing the wire. The log and the opened count are not
        // reset afterwards.
        handle_datagram(client, sc_initial(client.conn_id, 0, 0));
        client.events.clear();
        net.wire->sent.clear();
    }
};

}  // namespace morvask::net::testing
