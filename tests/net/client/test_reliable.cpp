/*
 * Exercises the reliable channel in both directions: numbering, acknowledging, resending,
 * reordering and joining chunks. Each stream keeps its own 16-bit send and receive sequences, and
 * the second byte of a frame gives both its kind and its stream: 0x09 data, 0x0D chunk, 0x11
 * notice and 0x15 acknowledgement, each plus the stream number. Inbound frames go through
 * handle_datagram, which delivers, stores or drops them, and send_due_acks or client_tick then
 * sends the acknowledgement still owed. Delivered probes are told apart by size, so a list of
 * sizes shows both order and duplicates.
 */
#include <gtest/gtest.h>

#include "fake_net.h"
#include "net/client/datagram.h"
#include "net/client/reliable.h"
#include "net/client/tick.h"
#include "net/protocol/system_packets.h"

namespace morvask::net {
namespace {

using testing::frame;
using testing::sc_initial;

// Unhandled game opcode: each delivery shows up as one RawPacket whose size tells it apart.
constexpr uint8_t kProbe = 200;

struct ReliableTest : testing::ConnectedClientTest {
    // A data frame on stream 0 carrying a probe packet with `size` payload bytes.
    static Bytes data_frame(uint16_t seq, size_t size, uint8_t stream = 0) {
        // One byte more than asked for, because the opcode takes the first place and RawPacket
        // reports only the bytes after it.
        Bytes payload(size + 1, 0xEE);
        payload[0] = kProbe;
        return frame(uint8_t(0x09 + stream), seq, payload);
    }
    // Each frame handled as a step of its own, with its acknowledgement.
    void data(uint16_t seq, size_t size, uint8_t stream = 0) {
        handle_datagram(client, data_frame(seq, size, stream));
        // Without this call the acknowledgement would stay pending and merge with that of the next
        // frame, which would upset the counts the tests make.
        send_due_acks(client);
    }
    void chunk(uint16_t seq, Bytes body, uint8_t stream = 0) {
        handle_datagram(client, frame(uint8_t(0x0D + stream), seq, std::move(body)));
        send_due_acks(client);
    }
    std::vector<uint64_t> delivered() const {
        std::vector<uint64_t> sizes;
        for (const auto& e : client.events)
            if (auto* raw = std::get_if<RawPacket>(&e); raw && !raw->is_system) sizes.push_back(raw->size);
        return sizes;
    }
    // Counts datagrams by their second byte; the leading 0 marks a system packet, so a game packet
    // with the same second byte is not counted.
    size_t sent_of_type(uint8_t type) const {
        size_t n = 0;
        for (const auto& d : net.wire->sent)
            if (d.size() >= 2 && d[0] == 0 && d[1] == type) ++n;
        return n;
    }
};

TEST_F(ReliableTest, SendSequenceWrapsAndAckCoversAcrossTheWrap) {
    client.streams[0].send_seq = 65533;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(send_reliable(client, 0, Bytes{0x0C}, false));
    // 65533, 65534, 65535, 0, 1, 2
    EXPECT_EQ(client.streams[0].send_seq, 3);
    EXPECT_EQ(net.wire->sent[2], (Bytes{0x00, 0x09, 0xFF, 0xFF, 0x0C}));
    EXPECT_EQ(net.wire->sent[3], (Bytes{0x00, 0x09, 0x00, 0x00, 0x0C}));
    // This seventh frame is sent before the acknowledgement of 2 arrives. It must survive, while
    // 65533 to 65535 are covered although they are numerically larger than 2.
    ASSERT_TRUE(send_reliable(client, 0, Bytes{0x0C}, false));  // 3
    handle_datagram(client, Bytes{0x00, 0x15, 0x00, 0x02});
    std::vector<uint16_t> left;
    for (const auto& [seq, p] : client.streams[0].unacked) left.push_back(seq);
    EXPECT_EQ(left, (std::vector<uint16_t>{3}));
}

TEST_F(ReliableTest, AckRemovesExactlyTheFramesItCovers) {
    // Pending sequences around the wrap and half a window away, against acknowledgements
    // on either side of them: what is left must be what ack_covers leaves.
    const std::vector<uint16_t> pending = {65533, 65535, 0, 2, 3, 100, 32767, 32768, 32770, 40000};
    for (uint16_t ack : {uint16_t(2), uint16_t(65534), uint16_t(0), uint16_t(32768), uint16_t(40000), uint16_t(3)}) {
        SCOPED_TRACE(ack);
        ReliableStream& s = client.streams[0];
        // Frames left over from the previous acknowledgement would otherwise mix with the new set.
        s.unacked.clear();
        for (uint16_t seq : pending) {
            // Setting the counter by hand places each frame at a chosen number without sending
            // everything in between.
            s.send_seq = seq;
            ASSERT_TRUE(send_reliable(client, 0, Bytes{0x0C}, false));
        }
        handle_datagram(client, Bytes{0x00, 0x15, uint8_t(ack >> 8), uint8_t(ack)});
        std::vector<uint16_t> left, expected;
        for (const auto& [seq, p] : s.unacked) left.push_back(seq);
        // The expectation comes from ack_covers itself, so this proves that removal agrees with
        // that rule, not that the rule is right. It is sorted because the stream lists its pending
        // frames in numeric order, not in sending order.
        for (uint16_t seq : pending)
            if (!ack_covers(ack, seq)) expected.push_back(seq);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
    }
    // Reused entries carry their new frame, not the old one.
    client.streams[0].send_seq = 7;
    ASSERT_TRUE(send_reliable(client, 0, Bytes{0x0D, 0x0E}, false));
    EXPECT_EQ(client.streams[0].unacked.at(7).bytes, (Bytes{0x00, 0x09, 0x00, 0x07, 0x0D, 0x0E}));
    EXPECT_EQ(net.wire->sent.back(), (Bytes{0x00, 0x09, 0x00, 0x07, 0x0D, 0x0E}));
}

TEST_F(ReliableTest, FramesOfOneTickGetOneCumulativeAckPerStream) {
    struct Case {
        const char* what;
        std::vector<Bytes> inbound;
        std::vector<Bytes> expected_sent;
    };
    // The cases share one client, so their order matters: the first leaves stream 0 expecting 3,
    // and the second leaves it expecting 6. In the second, 5 arrives while 4 is missing, so its
    // acknowledgement and a notice asking for 4 go out at once, and the late 4 is acknowledged
    // under its own number. In the last, both frames are old, and one acknowledgement for 1 still
    // answers them.
    std::vector<Case> cases = {
        {"in order on two streams, with a duplicate",
         {data_frame(0, 1), data_frame(1, 1), data_frame(0, 1, 2), data_frame(1, 1), data_frame(2, 1),
          data_frame(1, 1, 2)},
         {{0x00, 0x15, 0x00, 0x02}, {0x00, 0x17, 0x00, 0x01}}},
        {"a frame ahead: its acknowledgement, then the notice",
         {data_frame(3, 1), data_frame(5, 1), data_frame(4, 1)},
         {{0x00, 0x15, 0x00, 0x05}, {0x00, 0x11, 0x00, 0x04}, {0x00, 0x15, 0x00, 0x04}}},
        {"only duplicates", {data_frame(0, 1), data_frame(1, 1)}, {{0x00, 0x15, 0x00, 0x01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net.wire->sent.clear();
        for (const Bytes& d : c.inbound) net.wire->inbound.push_back(d);
        // All queued datagrams are read in this one tick, which is what lets several frames share
        // an acknowledgement.
        client_tick(client);
        std::vector<Bytes> acks_and_notices;
        for (const Bytes& d : net.wire->sent)
            if (d.size() == 4 && d[0] == 0 && d[1] >= 0x11 && d[1] <= 0x18) acks_and_notices.push_back(d);
        EXPECT_EQ(acks_and_notices, c.expected_sent);
    }
    EXPECT_EQ(delivered().size(), 8u);  // 0..5 on stream 0 and 0..1 on stream 2, each once
}

TEST_F(ReliableTest, InvalidStreamAndFailedSendKeepTheirPromises) {
    Result<void> bad = send_reliable(client, 4, Bytes{1}, false);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Invalid stream");
    // With the socket gone the call fails, but the frame has already been numbered and stored by
    // then.
    client.socket.reset();
    Result<void> r = send_reliable(client, 1, Bytes{1}, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No socket");
    EXPECT_EQ(client.streams[1].unacked.size(), 1u);  // kept for a resend all the same
}

TEST_F(ReliableTest, InOrderAheadAndBehindAroundTheWrap) {
    // Counting past 65535, 5 lies 1041 steps after 64500 and is stored. 1000 lies 2036 steps after
    // it and is treated as behind, so the range that counts as ahead is much narrower than half of
    // all sequence numbers.
    client.streams[0].recv_seq = 64500;
    data(5, 1);     // ahead across the wrap: kept
    data(1000, 2);  // behind: acknowledged and dropped
    EXPECT_TRUE(delivered().empty());
    EXPECT_EQ(client.streams[0].data_backlog.count(5), 1u);
    EXPECT_EQ(client.streams[0].data_backlog.count(1000), 0u);
    EXPECT_EQ(sent_of_type(0x15), 2u);
    // The server's next notice carries the expected sequence.
    EXPECT_EQ(net.wire->sent[1], (Bytes{0x00, 0x11, 0xFB, 0xF4}));
}

TEST_F(ReliableTest, BacklogDeliversOnceAndInOrderWithEveryFrameAcknowledged) {
    // Five arrivals give five acknowledgements but only three deliveries. Frames 2 and 1 wait, the
    // repeated 2 adds nothing, and 0 releases all three in order. An old frame must still be
    // acknowledged, or the sender would keep repeating it.
    data(2, 3);
    data(1, 2);
    data(2, 3);  // duplicate while still ahead
    EXPECT_TRUE(delivered().empty());
    data(0, 1);
    data(1, 2);  // duplicate after delivery: behind
    EXPECT_EQ(delivered(), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(client.streams[0].recv_seq, 3);
    EXPECT_EQ(sent_of_type(0x15), 5u);
    // Filling the hole has to stop the gap timer, or a later gap would be measured from this one's
    // start.
    EXPECT_FALSE(client.streams[0].gap_started_at);
}

TEST_F(ReliableTest, ShortDataFrameIsLogged) {
    // The sequence number needs two bytes and only one is there. Type 0x0A is data on stream 1,
    // which is the stream the log names.
    handle_datagram(client, Bytes{0x00, 0x0A, 0x01});
    EXPECT_TRUE(net.logged("[NET] Reliable deserialize error on stream 1: failed to fill whole buffer"));
}

TEST_F(ReliableTest, NoticeResendsSelectedFramesAtMostEvery250ms) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(send_reliable(client, 0, Bytes{uint8_t(100 + i)}, false));
    net.wire->sent.clear();
    // A notice for 2 resends everything pending up to and including 2, and leaves 3 alone.
    handle_datagram(client, Bytes{0x00, 0x11, 0x00, 0x02});
    ASSERT_EQ(net.wire->sent.size(), 3u);  // 0, 1, 2 in order
    EXPECT_EQ(net.wire->sent[0].back(), 100);
    EXPECT_EQ(net.wire->sent[2].back(), 102);
    EXPECT_EQ(client.streams[0].unacked.at(0).resends, 0u);  // a notice is not a timed resend
    net.advance_ms(249);
    // Frame 3 has not been resent yet and still stays back, so the 250 ms limit applies across
    // notices and not to each frame. One millisecond later all four go out, taking the count from
    // 3 to 7.
    handle_datagram(client, Bytes{0x00, 0x11, 0x00, 0x03});
    EXPECT_EQ(net.wire->sent.size(), 3u);
    net.advance_ms(1);
    handle_datagram(client, Bytes{0x00, 0x11, 0x00, 0x03});
    EXPECT_EQ(net.wire->sent.size(), 7u);
}

TEST_F(ReliableTest, GapSkippedAfter1500msWithEventOnStreamZero) {
    // The timer starts with the first stored frame and is not restarted by the one at 1499 ms. At
    // 1500 ms frames 0, 1 and 2 are given up, and the three stored frames are delivered.
    data(3, 4);
    net.advance_ms(1499);
    data(4, 5);
    EXPECT_TRUE(delivered().empty());
    net.advance_ms(1);
    data(5, 6);
    EXPECT_EQ(delivered(), (std::vector<uint64_t>{4, 5, 6}));
    EXPECT_TRUE(net.logged("[NET] OOS recovery: skipping 3 lost packets (seq 0 → 3, 1500ms elapsed, 3 buffered)"));
    auto gap = std::find_if(client.events.begin(), client.events.end(),
                            [](const auto& e) { return std::holds_alternative<ReliableGapSkipped>(e); });
    ASSERT_NE(gap, client.events.end());
    EXPECT_EQ(std::get<ReliableGapSkipped>(*gap).dropped, 3);
}

TEST_F(ReliableTest, GapSkippedAt64BufferedWithoutWaiting) {
    // 63 stored frames still wait for 0. The 64th triggers the skip with no time passing, and the
    // next expected number becomes 65.
    for (uint16_t seq = 1; seq <= 63; ++seq) data(seq, seq);
    EXPECT_TRUE(delivered().empty());
    data(64, 64);
    EXPECT_EQ(delivered().size(), 64u);
    EXPECT_EQ(client.streams[0].recv_seq, 65);
}

TEST_F(ReliableTest, GapOnOtherStreamsSkipsWithoutEvent) {
    // Frames 2 to 65 are 64 in number, enough to skip 0 and 1. On stream 1 this is only logged,
    // with no event queued.
    for (uint16_t seq = 2; seq <= 65; ++seq) data(seq, 1, 1);
    EXPECT_TRUE(net.logged_containing("[NET] OOS recovery: skipping 2 lost packets (seq 0 → 2"));
    for (const auto& e : client.events) EXPECT_FALSE(std::holds_alternative<ReliableGapSkipped>(e));
}

TEST_F(ReliableTest, ChunkedMessageReassembly) {
    // total 6: opcode then 5 bytes, over three chunks, the middle one early.
    chunk(1, {1, 2});
    EXPECT_TRUE(net.logged("[NET] DataPacket OOS: got seq=1 expected=0 — buffering"));
    // The first chunk opens with the total as four big-endian bytes, so just the opcode counts
    // towards the 6. The stored chunk then adds 1 and 2, which makes 3 bytes.
    chunk(0, {0, 0, 0, 6, kProbe});
    EXPECT_TRUE(delivered().empty());
    // Three bytes are still missing, so 3, 4 and the first 99 are taken and the second 99 is
    // dropped. The payload after the opcode is therefore 5 bytes long.
    chunk(2, {3, 4, 99, 99});  // bytes beyond the total are not kept
    EXPECT_EQ(delivered(), (std::vector<uint64_t>{5}));
    EXPECT_FALSE(client.streams[0].chunk_in_progress);
    EXPECT_EQ(sent_of_type(0x15), 3u);
}

TEST_F(ReliableTest, FirstChunkEdgeCases) {
    chunk(0, {0, 0, 0});  // 5-byte body: ignored, sequence consumed
    // The sequence must advance even for a chunk too short to hold a total, or the stream would
    // wait for that number again.
    EXPECT_EQ(client.streams[0].recv_seq, 1);
    EXPECT_FALSE(client.streams[0].chunk_in_progress);
    chunk(1, {0, 0, 0, 0});  // total 0: complete at once, nothing dispatched
    EXPECT_FALSE(client.streams[0].chunk_in_progress);
    chunk(2, {0, 0, 0, 10, kProbe, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});  // carries 12, keeps 10
    EXPECT_EQ(delivered(), (std::vector<uint64_t>{9}));
}

TEST_F(ReliableTest, OversizedChunkTotalIsCountedNotKept) {
    // One byte over the limit is the smallest total refused. The stream still counts the message
    // as in progress, so that its remaining chunks are consumed rather than mistaken for new
    // messages.
    uint32_t total = uint32_t(kMaxChunkedMessage) + 1;
    chunk(0, {uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8), uint8_t(total), kProbe, 1});
    EXPECT_TRUE(client.streams[0].chunk_in_progress);
    EXPECT_TRUE(client.streams[0].chunk_buffer.empty());
    EXPECT_TRUE(net.logged_containing("exceeds the limit"));
    // A huge total followed by a finishing chunk dispatches nothing and leaves the stream usable.
    client.streams[0].chunk_received = total - 1;
    chunk(1, {7});
    EXPECT_FALSE(client.streams[0].chunk_in_progress);
    EXPECT_TRUE(delivered().empty());
    // An ordinary frame with the next number shows that the stream has left chunk mode and kept
    // its sequence.
    data(2, 1);
    EXPECT_EQ(delivered(), (std::vector<uint64_t>{1}));
}

TEST_F(ReliableTest, ResendScheduleDoublesThenStalls) {
    ASSERT_TRUE(send_reliable(client, 0, Bytes{0x0C}, false));
    // A send time in the future keeps the periodic clock request quiet, so any datagram seen below
    // comes from the reliable channel.
    client.clock_sync_sent_at = net.clock.now() + std::chrono::hours(1);  // keep clock sync out of the count
    net.wire->sent.clear();
    std::vector<int64_t> resend_times;
    int64_t t = 0;
    // The bound ends the loop even if the stall is never detected. Steps of 1 ms show that a wait
    // must be exceeded, not just reached: 1001, then 2001 more is 3002, then 4001 more is 7003,
    // and from there 8001 each time.
    while (client.state != ConnState::Disconnected && t < 100000) {
        net.advance_ms(1);
        ++t;
        size_t before = net.wire->sent.size();
        client_tick(client);
        if (net.wire->sent.size() > before) resend_times.push_back(t);
    }
    // More than 1 s, 2 s, 4 s, then 8 s each, measured from the previous send.
    std::vector<int64_t> expected = {1001, 3002, 7003, 15004, 23005, 31006, 39007, 47008, 55009, 63010};
    EXPECT_EQ(resend_times, expected);
    EXPECT_EQ(std::get<Disconnected>(client.events.back()).reason,
              "Reliable channel stalled (server stopped acknowledging) — reconnect");
    EXPECT_FALSE(client.socket);
    // Disconnecting on a stall does not clear the frame that was never acknowledged.
    EXPECT_EQ(client.streams[0].unacked.size(), 1u);
}

TEST_F(ReliableTest, LongTimeoutWaitsElevenSeconds) {
    // The flag replaces the first wait of 1 s with 11 s. As with the short wait, exactly 11000 ms
    // is not enough and the next millisecond is.
    ASSERT_TRUE(send_reliable(client, 0, Bytes{0x01}, true));
    net.wire->sent.clear();
    client.clock_sync_sent_at = net.clock.now() + std::chrono::hours(1);
    net.advance_ms(11000);
    client_tick(client);
    EXPECT_TRUE(net.wire->sent.empty());
    net.advance_ms(1);
    client_tick(client);
    EXPECT_EQ(net.wire->sent.size(), 1u);
}

}  // namespace
}  // namespace morvask::net
