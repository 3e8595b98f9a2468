/*
 * Checks the lowest layer of the client: how handle_datagram sorts raw datagrams into keep-alives,
 * clusters, disconnects and unknown types, and how send_raw and client_tick treat the checksum
 * trailer. Most tests pass bytes directly to handle_datagram on a connected client. The trailer
 * and receive tests build their own client and go through the fake socket, since the trailer has
 * to be agreed in SC_Initial first.
 */
#include <gtest/gtest.h>

#include "fake_net.h"
#include "net/client/datagram.h"
#include "net/client/tick.h"
#include "net/protocol/system_packets.h"

namespace morvask::net {
namespace {

using testing::FakeNet;
using testing::sc_initial;

struct DatagramTest : testing::ConnectedClientTest {};

TEST_F(DatagramTest, UnidentifiedDatagramsAreLoggedOnly) {
    handle_datagram(client, Bytes{});
    // Two bytes are needed to tell a type, so a lone 00 is no more use than an empty datagram;
    // both are logged and queue no event.
    handle_datagram(client, Bytes{0x00});
    EXPECT_TRUE(net.logged("[NET:dispatch] Could not identify packet, len=0 first_bytes=[]"));
    EXPECT_TRUE(net.logged("[NET:dispatch] Could not identify packet, len=1 first_bytes=[00]"));
    EXPECT_TRUE(client.events.empty());
}

TEST_F(DatagramTest, ClusterRunsInnerPacketsInOrderAndStopsAtOverlongOne) {
    // A keep-alive, an empty inner packet, an unknown system type, then a length running past the end.
    handle_datagram(client, Bytes{0x00, 0x03, 2, 0x00, 0x06, 0, 2, 0x00, 0x07, 5, 0x00, 0x06});
    // After the head 00 03 come length and data pairs: 2 with 00 06 is echoed, 0 is logged as
    // unidentified, and 2 with 00 07 becomes a raw event with no data. The last claims 5 bytes
    // where 2 are left, so it is not run and there is one echo, not two.
    ASSERT_EQ(net.wire->sent.size(), 1u);
    EXPECT_EQ(net.wire->sent[0], (Bytes{0x00, 0x06}));
    EXPECT_TRUE(net.logged("[NET:dispatch] Could not identify packet, len=0 first_bytes=[]"));
    ASSERT_EQ(client.events.size(), 1u);
    auto raw = std::get<RawPacket>(client.events[0]);
    EXPECT_TRUE(raw.is_system);
    EXPECT_EQ(raw.type_id, 7);
    EXPECT_EQ(raw.size, 0u);
    // The stream-numbered cluster types behave the same.
    handle_datagram(client, Bytes{0x00, 0x1C, 2, 0x00, 0x06});
    EXPECT_EQ(net.wire->sent.size(), 2u);
}

TEST_F(DatagramTest, ServerDisconnectReasons) {
    // The last two bytes are the reason, high byte first and signed: 00 03 is 3 and FF FF is -1.
    // With only one of them present the text names no reason.
    struct Case { Bytes d; const char* reason; };
    Case cases[] = {
        {{0x00, 0x05, 1, 2, 3, 4, 0x00}, "Server disconnected"},
        {{0x00, 0x05, 1, 2, 3, 4, 0x00, 0x03}, "Server disconnect (reason 3)"},
        {{0x00, 0x05, 1, 2, 3, 4, 0xFF, 0xFF}, "Server disconnect (reason -1)"},
    };
    for (const auto& c : cases) {
        // Each case ends the connection, so the next one needs a new socket.
        ASSERT_TRUE(connect_zone(client, "127.0.0.1:5000"));
        client.events.clear();
        handle_datagram(client, c.d);
        EXPECT_EQ(client.state, ConnState::Disconnected);
        EXPECT_FALSE(client.socket);
        ASSERT_EQ(client.events.size(), 1u);
        EXPECT_EQ(std::get<Disconnected>(client.events[0]).reason, c.reason);
    }
}

TEST_F(DatagramTest, UnknownSystemTypesBecomeRawPackets) {
    for (uint8_t t : {0x00, 0x01, 0x04, 0x07, 0x1D, 0xFF}) {
        client.events.clear();
        handle_datagram(client, Bytes{0x00, t, 9, 9, 9});
        ASSERT_EQ(client.events.size(), 1u) << int(t);
        auto raw = std::get<RawPacket>(client.events[0]);
        EXPECT_TRUE(raw.is_system);
        EXPECT_EQ(raw.type_id, t);
        // The size leaves out the two type bytes: 5 received, 3 reported.
        EXPECT_EQ(raw.size, 3u);
    }
}

TEST_F(DatagramTest, SendRawWithoutSocketIsNotCounted) {
    client.socket.reset();
    // The counter is compared before and after, as a send that never reached a socket must not
    // count as sent.
    uint64_t sent = client.datagrams_sent;
    Result<void> r = send_raw(client, Bytes{0x00, 0x06});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No socket");
    EXPECT_EQ(client.datagrams_sent, sent);
}

TEST(DatagramTrailer, BothDirectionsCarryTheSeededTrailer) {
    FakeNet net;
    NetClient client(net.env());
    ASSERT_TRUE(connect_zone(client, "127.0.0.1:5000"));
    net.wire->inbound.push_back(sc_initial(client.conn_id, 0x01020304, 2));
    client_tick(client);
    ASSERT_EQ(client.state, ConnState::Connected);
    net.wire->sent.clear();

    ASSERT_TRUE(send_raw(client, Bytes{0x00, 0x06}));
    uint32_t crc = seeded_crc32(0x01020304, Bytes{0x00, 0x06});
    // A trailer of length 2 is the low half of the CRC with its high byte first.
    EXPECT_EQ(net.wire->sent[0], (Bytes{0x00, 0x06, uint8_t(crc >> 8), uint8_t(crc)}));

    // A keep-alive with a good trailer is echoed; one with a bad trailer is dropped but counted.
    CrcState server{0x01020304, true};
    net.wire->sent.clear();
    uint64_t received = client.datagrams_received;
    Bytes good = append_crc(Bytes{0x00, 0x06}, server, 2);
    Bytes bad = good;
    // Flipping all bits of the last byte makes the trailer certain to differ.
    bad.back() ^= 0xFF;
    // The bad datagram goes first, so the echo of the good one also shows that a dropped datagram
    // does not end the tick.
    net.wire->inbound.push_back(bad);
    net.wire->inbound.push_back(good);
    client_tick(client);
    EXPECT_TRUE(net.logged("[NET] CRC verification FAILED — dropping packet"));
    EXPECT_EQ(client.datagrams_received, received + 2);
    size_t echoes = 0;
    // An echo is four bytes here because the client adds its own trailer to 00 06.
    for (const auto& d : net.wire->sent)
        if (d.size() == 4 && d[0] == 0 && d[1] == 6) ++echoes;
    EXPECT_EQ(echoes, 1u);
}

TEST(DatagramReceive, ZeroLengthDatagramEndsTheTick) {
    FakeNet net;
    NetClient client(net.env());
    ASSERT_TRUE(connect_zone(client, "127.0.0.1:5000"));
    net.wire->inbound.push_back(Bytes{});
    net.wire->inbound.push_back(sc_initial(client.conn_id, 0, 0));
    client_tick(client);
    EXPECT_EQ(client.state, ConnState::Connecting);
    // The empty datagram stops reading for this tick, so SC_Initial is still waiting in the socket
    // and takes effect only on the next tick.
    EXPECT_EQ(net.wire->inbound.size(), 1u);
    client_tick(client);
    EXPECT_EQ(client.state, ConnState::Connected);
}

}  // namespace
}  // namespace morvask::net
