/*
 * Follows a client connection through its life: connect_zone sends a request and leaves the client
 * Connecting, a matching SC_Initial makes it Connected, and disconnect, a new connect or the
 * destructor ends it. Datagrams are put in the fake socket and read by client_tick, the same call
 * that runs the timers. The second fixture starts from an accepted login and moves the fake clock
 * to test when CS_Ready is sent again and when the client gives up.
 */
#include <gtest/gtest.h>

#include "fake_net.h"
#include "net/client/datagram.h"
#include "net/client/reliable.h"
#include "net/client/tick.h"
#include "net/protocol/system_packets.h"

namespace morvask::net {
namespace {

using testing::FakeNet;
using testing::sc_initial;

struct ConnectionTest : ::testing::Test {
    FakeNet net;
    NetClient client{net.env()};

    // A failed ASSERT leaves only this helper, not the test that called it.
    void connect() {
        ASSERT_TRUE(connect_zone(client, "127.0.0.1:5000"));
    }
    // The datagram takes the whole way in from the socket, including the trailer check once
    // trailers are on. The tick also runs the timers, so overdue work may happen in the same call.
    void receive(Bytes d) {
        net.wire->inbound.push_back(std::move(d));
        client_tick(client);
    }
};

TEST_F(ConnectionTest, ConnectSendsTheRequestDirectlyAndStartsConnecting) {
    net.next_random = 0xF0000001u;  // above 2^31: negative as i32
    connect();
    ASSERT_EQ(net.wire->sent.size(), 1u);
    EXPECT_EQ(net.wire->sent[0], encode_connect_request(static_cast<int32_t>(0xF0000001u)));
    EXPECT_EQ(client.state, ConnState::Connecting);
    // The bits stay the same and only the reading changes: 4026531841 - 4294967296 = -268435455.
    EXPECT_EQ(client.conn_id, -268435455);
    EXPECT_EQ(client.datagrams_sent, 1u);
    EXPECT_EQ(client.server_addr, "127.0.0.1:5000");
    EXPECT_TRUE(client.connected_at);
}

TEST_F(ConnectionTest, FailedOpenLeavesStateAndAddress) {
    // The socket fails to open before anything is stored, so the address stays empty and the state
    // is unchanged.
    net.wire->fail_open = true;
    Result<void> r = connect_zone(client, "nowhere:1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Name or service not known");
    EXPECT_EQ(client.state, ConnState::Disconnected);
    EXPECT_EQ(client.server_addr, "");
}

TEST_F(ConnectionTest, FailedFirstSendStaysConnectingWithoutSocket) {
    // Here the socket opens and only the first send fails. The state has moved to Connecting by
    // then, so Connecting alone does not prove that there is a socket.
    net.wire->fail_sends = true;
    EXPECT_FALSE(connect_zone(client, "127.0.0.1:5000"));
    EXPECT_EQ(client.state, ConnState::Connecting);
    EXPECT_FALSE(client.socket);
}

TEST_F(ConnectionTest, ScInitialSizesAndChecks) {
    connect();
    Bytes short_one = sc_initial(client.conn_id, 1, 2);
    short_one.pop_back();  // 20 bytes
    receive(short_one);
    EXPECT_TRUE(net.logged("[NET] SC_Initial deserialize error: failed to fill whole buffer"));
    EXPECT_EQ(client.state, ConnState::Connecting);

    // An answer for another connection id is logged and ignored; the client keeps waiting for its
    // own.
    receive(sc_initial(client.conn_id + 1, 1, 2));
    EXPECT_TRUE(net.logged_containing("[NET] SC_Initial conn_id mismatch: expected "));
    EXPECT_EQ(client.state, ConnState::Connecting);

    // The highest bit is set to show both readings of the seed: the log prints it signed as
    // -2147483648, while recv_crc keeps it as 0x80000000.
    receive(sc_initial(client.conn_id, 0x80000000u, 2));
    EXPECT_TRUE(net.logged(std::string("[NET] Connected: conn_id=") + std::to_string(client.conn_id) +
                           " crc_seed=-2147483648 crc_len=2 crypt_flags=0 udp_max=512"));
    EXPECT_EQ(client.state, ConnState::Connected);
    EXPECT_TRUE(client.send_crc.enabled);
    EXPECT_EQ(client.recv_crc.seed, 0x80000000u);
    ASSERT_FALSE(client.events.empty());
    EXPECT_TRUE(std::holds_alternative<Connected>(client.events.back()));

    // Trailers are now on: a second SC_Initial must carry one to be read at all.
    size_t events = client.events.size();
    receive(append_crc(sc_initial(client.conn_id, 5, 0), client.recv_crc, 2));
    EXPECT_TRUE(net.logged("[NET] Ignoring duplicate SC_Initial (state=Connected)"));
    EXPECT_EQ(client.recv_crc.seed, 0x80000000u);
    EXPECT_EQ(client.events.size(), events);
}

TEST_F(ConnectionTest, ScInitialWithoutTrailerKeepsTrailersOff) {
    connect();
    // The trailer length of 0 decides, not the seed: 99 is sent along, and trailers stay off in
    // both directions.
    receive(sc_initial(client.conn_id, 99, 0));
    EXPECT_EQ(client.state, ConnState::Connected);
    EXPECT_FALSE(client.send_crc.enabled);
    EXPECT_FALSE(client.recv_crc.enabled);
}

TEST_F(ConnectionTest, DisconnectSendsThreeLittleEndianPacketsAndResets) {
    connect();
    receive(sc_initial(client.conn_id, 0, 0));
    // Values left from a session, set so that the test can see them cleared. The server address is
    // the exception and survives the disconnect.
    client.asset_checksum = 5;
    client.download_queue = {"a"};
    client.clock_offset_ms = 77;
    net.wire->sent.clear();
    Instant before = net.clock.now();
    disconnect(client, "Client disconnected");
    ASSERT_EQ(net.wire->sent.size(), 3u);
    for (const auto& d : net.wire->sent) EXPECT_EQ(d, encode_disconnect(client.conn_id));
    // The pauses lie between the sends, so three packets need two of them. They pass on the fake
    // clock, which makes them measurable without waiting.
    EXPECT_EQ(net.clock.now() - before, std::chrono::milliseconds(30));  // two 15 ms pauses
    EXPECT_TRUE(net.logged("[NET] Sent Disconnect packet x3 connId=" + std::to_string(client.conn_id)));
    EXPECT_EQ(client.state, ConnState::Disconnected);
    EXPECT_FALSE(client.socket);
    EXPECT_EQ(client.asset_checksum, 0u);
    EXPECT_TRUE(client.download_queue.empty());
    EXPECT_EQ(client.clock_offset_ms, 0);
    EXPECT_EQ(client.server_addr, "127.0.0.1:5000");
    auto* last = std::get_if<Disconnected>(&client.events.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->reason, "Client disconnected");
}

TEST_F(ConnectionTest, DisconnectWithoutSocketOnlyQueuesTheEvent) {
    // There is nobody to tell, so nothing is sent or logged, but the caller still gets its
    // Disconnected event.
    disconnect(client, "why");
    EXPECT_TRUE(net.wire->sent.empty());
    EXPECT_TRUE(net.log.empty());
    ASSERT_EQ(client.events.size(), 1u);
    EXPECT_EQ(std::get<Disconnected>(client.events[0]).reason, "why");
}

TEST_F(ConnectionTest, ReconnectAbandonsOldConnectionAndResetsStreams) {
    connect();
    receive(sc_initial(client.conn_id, 0, 0));
    // Moves stream 0 to sequence 1 and leaves a packet waiting for its acknowledgement. Both must
    // be gone after the reconnect, or the new session would start at the wrong number and resend
    // data meant for the old one.
    ASSERT_TRUE(send_reliable(client, 0, Bytes{0x0C}, false));
    EXPECT_EQ(client.streams[0].send_seq, 1);
    net.wire->sent.clear();
    net.next_random = 42;
    connect();
    EXPECT_EQ(net.wire->sent.size(), 1u);  // no disconnect packet to the old server
    EXPECT_EQ(client.conn_id, 42);
    EXPECT_EQ(client.state, ConnState::Connecting);
    EXPECT_EQ(client.streams[0].send_seq, 0);
    EXPECT_TRUE(client.streams[0].unacked.empty());
}

TEST_F(ConnectionTest, DropClientTellsAConnectedServer) {
    auto wire = net.wire;
    {
        // The inner block ends this client's life at a known point. It has sent its request but
        // received no SC_Initial, and its destructor sends the three packets all the same. The
        // list is cleared after connecting so that the request is not counted.
        NetClient dropped(net.env());
        ASSERT_TRUE(connect_zone(dropped, "127.0.0.1:1"));
        wire->sent.clear();
    }
    EXPECT_EQ(wire->sent.size(), 3u);
    EXPECT_TRUE(net.logged_containing("[NET] Drop: sent disconnect packet (x3) connId="));
}

// Starts as if the login had just been accepted: login_ok_at is the moment the watchdog counts
// from, and cs_ready_sends is 1 for the first CS_Ready. Both are set by hand, so no real CS_Ready
// is in the sent list.
struct LoginWatchdogTest : ConnectionTest {
    void SetUp() override {
        connect();
        receive(sc_initial(client.conn_id, 0, 0));
        client.state = ConnState::LoggingIn;
        client.login_ok_at = net.clock.now();
        client.cs_ready_sends = 1;
        net.wire->sent.clear();
    }
    // Counts frames of exactly five bytes that carry only opcode 0x0C. A repeat by the reliable
    // layer looks the same and would be counted too.
    size_t ready_sends() const {
        size_t n = 0;
        for (const auto& d : net.wire->sent)
            if (d.size() == 5 && d[1] == 0x09 && d[4] == 0x0C) ++n;
        return n;
    }
};

TEST_F(LoginWatchdogTest, ReadyResentAtThreeAndSixSecondsThenGivesUp) {
    // Each limit is tested one millisecond early and then exactly: nothing at 2999, a resend at
    // 3000, another at 6000, still logging in at 29999 and giving up at 30000. The 3 attempts in
    // the message are the first send and two resends.
    net.advance_ms(2999);
    client_tick(client);
    EXPECT_EQ(ready_sends(), 0u);
    net.advance_ms(1);
    client_tick(client);
    EXPECT_EQ(ready_sends(), 1u);
    EXPECT_TRUE(net.logged("[NET] no SC_PatchInfo/SC_AssetInfo 3000ms after login ok — resending CS_Ready (send #2)"));
    net.advance_ms(3000);
    // Reads the counter rather than the sent datagrams, which could by now include a repeat of the
    // earlier CS_Ready.
    client_tick(client);
    EXPECT_EQ(client.cs_ready_sends, 3);
    net.advance_ms(23999);  // 29999 ms after login: not yet
    client.streams[0].unacked.clear();  // keep the resend pass out of the picture
    client_tick(client);
    EXPECT_EQ(client.state, ConnState::LoggingIn);
    net.advance_ms(1);
    client_tick(client);
    EXPECT_EQ(client.state, ConnState::Disconnected);
    std::string text = "Zone never answered CS_Ready (asset list) after login — 3 attempts over 30s";
    EXPECT_TRUE(net.logged("[NET] " + text + " — giving up"));
    ASSERT_GE(client.events.size(), 2u);
    // The failed LoginResult is queued just before Disconnected, so a listener learns that the
    // login failed before the connection goes.
    auto& login = std::get<LoginResult>(client.events[client.events.size() - 2]);
    EXPECT_FALSE(login.success);
    EXPECT_EQ(login.message, text);
    EXPECT_EQ(std::get<Disconnected>(client.events.back()).reason, text);
}

TEST_F(LoginWatchdogTest, HeldBackFailureSurfacesAfterSixSeconds) {
    // A refusal that came after the accepted login and was held back shortens the wait: the client
    // gives up at 6000 ms instead of 30000 and puts the held text into the reason.
    client.pending_login_failure = std::make_pair(net.clock.now(), std::string("bad ticket"));
    net.advance_ms(5999);
    client_tick(client);
    EXPECT_EQ(client.state, ConnState::LoggingIn);
    net.advance_ms(1);
    client_tick(client);
    EXPECT_EQ(client.state, ConnState::Disconnected);
    EXPECT_TRUE(net.logged(
        "[NET] login rejected after the initial OK and nothing answered CS_Ready for 6s — giving up: bad ticket"));
    EXPECT_EQ(std::get<Disconnected>(client.events.back()).reason,
              "Login rejected by the zone after it first said OK: bad ticket — the server dropped this session");
}

TEST_F(LoginWatchdogTest, SilentOnceTheZoneAnswered) {
    // One answer from the zone switches the watchdog off, so even 40 s, well past the limit, cause
    // neither a resend nor a disconnect.
    client.asset_info_seen = true;
    net.advance_ms(40000);
    client.streams[0].unacked.clear();
    client_tick(client);
    EXPECT_EQ(ready_sends(), 0u);
    EXPECT_EQ(client.state, ConnState::LoggingIn);
}

}  // namespace
}  // namespace morvask::net
