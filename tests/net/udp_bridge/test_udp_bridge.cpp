// The bridge against local peers: opening and binding, raw sends, polls and their records,
// the receive queue's bound, deaths, and the keep-alive on fake time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "net/udp_bridge/udp_bridge.h"
#include "net/udp_bridge/udp_wire.h"
#include "peers.h"

using namespace morvask;
using namespace morvask::net;
using namespace udp_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Builds one send frame: socket id, payload length, payload, with both numbers as little-endian
// u32. frame(7, {1, 2}) gives 07 00 00 00 02 00 00 00 01 02. `stated_length` replaces only the
// length field, so a test can announce more bytes than it supplies.
Bytes frame(uint32_t id, const Bytes& payload, std::optional<uint32_t> stated_length = std::nullopt) {
    ByteWriter out;
    out.u32_le(id);
    out.u32_le(stated_length.value_or(uint32_t(payload.size())));
    out.append(payload);
    return out.take();
}
// Joins frames into one send body. `a` is taken by value, so a chain of + keeps extending its own
// copy and leaves the operands untouched.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One decoded poll record.
struct Record {
    // 0 marks a received datagram. The death report, the other kind these tests meet, is 1 and
    // carries its message text in `bytes`.
    uint8_t kind;
    uint32_t id;
    // Set only for datagrams; a death record has no time field and leaves it at 0.
    double received_ms = 0;
    Bytes bytes;
};
// Splits a poll answer into records by walking it from header to header. It expects whole records:
// the lengths are used as they stand, so an answer cut short would be read past its end.
std::vector<Record> records_of(const Bytes& answer) {
    std::vector<Record> out;
    size_t p = 0;
    while (p < answer.size()) {
        Record r{answer[p], load_u32_le(&answer[p + 1]), 0, {}};
        if (r.kind == 0) {
            // The receive time travels as the bit pattern of a double, so it is loaded as an
            // integer and copied over bit by bit instead of being converted.
            uint64_t bits = load_u64_le(&answer[p + 5]);
            std::memcpy(&r.received_ms, &bits, 8);
            // A datagram record is kind (1 byte), id (4), time (8), length (4), then the payload
            // from offset 17. Three payload bytes therefore make a record of 20.
            const uint32_t n = load_u32_le(&answer[p + 13]);
            r.bytes.assign(answer.begin() + long(p + 17), answer.begin() + long(p + 17 + n));
            p += 17 + n;
        } else {
            // Without the time field the length sits at offset 5 and the text starts at offset 9.
            const uint32_t n = load_u32_le(&answer[p + 5]);
            r.bytes.assign(answer.begin() + long(p + 9), answer.begin() + long(p + 9 + n));
            p += 9 + n;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Waits (bounded) until the socket's stats satisfy `done`: the receive thread works on its own.
template <class Done>
bool wait_for_stats(UdpBridgeState& state, uint32_t id, Done done) {
    // Up to 5000 rounds with a 1 ms sleep each, so a condition that never holds gives false after
    // five seconds or a little more instead of hanging the test.
    for (int i = 0; i < 5000; ++i) {
        const auto stats = udp_stats(state);
        for (const auto& row : *stats) {
            // A stats row is [id, queued, dropped, dead]; `done` sees the queued count and the
            // dead flag. An id with no row never matches, so waiting for a closed socket runs into
            // the time limit.
            if (row[0] == id && done(row[1].get<uint32_t>(), row[3].get<bool>())) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class UdpBridge : public ::testing::Test {
protected:
    // Closes whatever a test left open. The count is ignored because some tests have closed
    // everything themselves by then.
    void TearDown() override { (void)udp_close_all(state_); }
    uint32_t open(const std::string& server, std::optional<std::string> bind = std::nullopt) {
        // A failed open is recorded but does not end the test. The caller then gets 0, so later
        // checks on that id fail as well.
        auto id = udp_open(state_, server, bind);
        EXPECT_TRUE(id) << id.error();
        return id ? *id : 0;
    }
    UdpBridgeState state_;
};

TEST(UdpBindText, BindAddressForms) {
    // Blank text counts as no bind at all, and surrounding spaces are trimmed. Text containing a
    // colon is put in brackets, even an IPv4 address with a port; the next test uses that form to
    // provoke a failing bind.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "0.0.0.0:0"},    {"", "0.0.0.0:0"},          {" \t ", "0.0.0.0:0"},
        {"10.0.0.5", "10.0.0.5:0"},     {" 10.0.0.5 ", "10.0.0.5:0"}, {"fe80::1", "[fe80::1]:0"},
        {"10.0.0.5:4000", "[10.0.0.5:4000]:0"},
    };
    for (const auto& [bind, expected] : cases) EXPECT_EQ(udp_bind_text(bind, "0.0.0.0:0"), expected);
    // The fallback is passed through unchanged, so the caller chooses the address family.
    EXPECT_EQ(udp_bind_text(std::nullopt, "[::]:0"), "[::]:0");
}

TEST_F(UdpBridge, OpenLogsItsBindAndFallsBackToTheWildcard) {
    LocalPeer peer;
    struct Case {
        std::optional<std::string> bind;
        std::string log;
    };
    const Case cases[] = {
        {std::nullopt, " 0.0.0.0:0 -> " + peer.address() + "\n"},
        {"  ", " 0.0.0.0:0 -> " + peer.address() + "\n"},
        {"127.0.0.1", " 127.0.0.1:0 -> " + peer.address() + "\n"},
        {"10.0.0.5:4000", "[UdpBridge] bind [10.0.0.5:4000]:0 failed ("},
        {"192.0.2.1", "[UdpBridge] bind 192.0.2.1:0 failed ("},
    };
    uint32_t last = 0;
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const uint32_t id = open(peer.address(), c.bind);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, HasSubstr(c.log));
        // The expected text itself tells the two kinds of case apart: rfind at position 0 is a
        // starts-with test.
        if (c.log.rfind("[UdpBridge] bind", 0) == 0) {
            EXPECT_THAT(log, HasSubstr(") \u2014 falling back to 0.0.0.0:0; per-IP connection cap applies\n"));
            // After a fallback the opening line still shows the bind that was asked for, not the
            // wildcard in use. The empty fallback passed here is never used, since both failing
            // cases have a non-blank bind.
            EXPECT_THAT(log, HasSubstr("[UdpBridge] #" + std::to_string(id) + " " + udp_bind_text(c.bind, "") + " -> "));
        } else {
            EXPECT_EQ(log, "[UdpBridge] #" + std::to_string(id) + c.log);
        }
        EXPECT_GT(id, last);  // ids only grow
        last = id;
    }
    ASSERT_TRUE(udp_close_all(state_));
    // Closing every socket does not restart the numbering, so an old id cannot come to mean a new
    // socket.
    EXPECT_EQ(open(peer.address()), last + 1);
}

TEST_F(UdpBridge, ServerOfTheOtherFamilyGetsItsWildcard) {
    // Only tests whether the system can create an IPv6 socket. The loopback address may still be
    // unusable, which the second skip below covers.
    const int probe = ::socket(AF_INET6, SOCK_DGRAM, 0);
    if (probe < 0) GTEST_SKIP() << "no IPv6 here";
    ::close(probe);
    testing::internal::CaptureStderr();
    auto id = udp_open(state_, "[::1]:9", std::nullopt);
    // The capture ends before the possible skip, so stderr is restored on either path.
    const std::string log = testing::internal::GetCapturedStderr();
    if (!id) GTEST_SKIP() << id.error();
    EXPECT_THAT(log, HasSubstr(" [::]:0 -> [::1]:9"));
}

TEST_F(UdpBridge, OpenSocketsAreCapped) {
    LocalPeer peer;
    state_.max_sockets = 2;
    const uint32_t first = open(peer.address());
    open(peer.address());
    auto refused = udp_open(state_, peer.address(), std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Too many UDP bridge sockets open (at most 2)");
    // Closing frees a place under the cap. If `first` is 1, the second open took 2 and the refused
    // one nothing, so the next open gets 3.
    ASSERT_TRUE(udp_close(state_, first));
    EXPECT_EQ(open(peer.address()), first + 2);  // the refused open took no id
}

TEST_F(UdpBridge, BadServerAddresses) {
    const std::pair<std::string, std::string> cases[] = {
        {"127.0.0.1", "Bad server address '127.0.0.1': "},
        {"127.0.0.1:70000", "Bad server address '127.0.0.1:70000': "},
        {"", "Bad server address '': "},
    };
    for (const auto& [server, error] : cases) {
        auto id = udp_open(state_, server, std::nullopt);
        ASSERT_FALSE(id);
        // Only the start is compared; the reason after the colon is left open.
        EXPECT_THAT(id.error(), StartsWith(error));
    }
    // A refused open leaves no row behind in the stats.
    EXPECT_EQ(*udp_stats(state_), Json::array());
}

TEST_F(UdpBridge, EchoedFrameComesBackAsADatagramRecord) {
    EchoPeer peer;
    const uint32_t id = open(peer.address());
    // Taken before the send, so it is a lower bound for the receive time checked below.
    const double before = epoch_now_ms();
    ASSERT_TRUE(udp_send(state_, frame(id, {7, 8, 9})));
    // The echo passes through the peer's thread and the bridge's receive thread, so a poll
    // straight after the send could still find nothing.
    ASSERT_TRUE(wait_for_stats(state_, id, [](uint32_t queued, bool) { return queued == 1; }));
    EXPECT_EQ(*udp_stats(state_), Json::parse("[[" + std::to_string(id) + ",1,0,false]]"));
    auto answer = udp_poll(state_, std::nullopt);
    ASSERT_TRUE(answer);
    // 17 header bytes plus 3 of payload. The fields are read here at their raw offsets, so the
    // layout is checked without relying on records_of.
    ASSERT_EQ(answer->size(), 20u);
    EXPECT_EQ((*answer)[0], 0);
    EXPECT_EQ(load_u32_le(&(*answer)[1]), id);
    EXPECT_EQ(load_u32_le(&(*answer)[13]), 3u);
    EXPECT_EQ(Bytes(answer->begin() + 17, answer->end()), (Bytes{7, 8, 9}));
    const auto record = records_of(*answer).at(0);
    EXPECT_GE(record.received_ms, before);
    EXPECT_LE(record.received_ms, epoch_now_ms());
    // The first poll emptied the queue.
    EXPECT_TRUE(udp_poll(state_, std::nullopt)->empty());
}

TEST_F(UdpBridge, SendBodyFrames) {
    LocalPeer peer;
    const uint32_t id = open(peer.address());
    const uint32_t dead = open(peer.address());
    ASSERT_TRUE(udp_close(state_, dead));
    // Unknown and closed sockets are skipped, ids repeat, an empty frame is an empty datagram,
    // and up to seven trailing bytes are ignored.
    ASSERT_TRUE(udp_send(state_, frame(999, {1}) + frame(id, {1, 2}) + frame(dead, {3}) + frame(id, {}) +
                                     frame(id, {4, 5, 6}) + Bytes{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(peer.receive(), (Bytes{1, 2}));
    // An empty datagram makes recvfrom return 0, which the peer hands on as empty bytes; a missing
    // one would give nullopt after the time limit and fail here.
    EXPECT_EQ(peer.receive(), Bytes{});
    EXPECT_EQ(peer.receive(), (Bytes{4, 5, 6}));

    // A frame announcing more bytes than follow stops the call after the frames before it.
    auto truncated = udp_send(state_, frame(id, {9}) + frame(id, {1, 2, 3, 4, 5}, 6));
    // The second frame states 6 bytes but only 5 follow. The call fails as a whole, yet the frame
    // before it has already gone out.
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error(), "udp_send: truncated frame");
    EXPECT_EQ(peer.receive(), (Bytes{9}));
    ASSERT_TRUE(udp_send(state_, frame(id, {1, 2, 3, 4, 5})));
    EXPECT_EQ(peer.receive(), (Bytes{1, 2, 3, 4, 5}));  // nothing of the truncated frame went out

    // Bodies shorter than the 8-byte frame header succeed and send nothing. The {42} sent after
    // them is the marker: it must be the very next datagram to arrive.
    ASSERT_TRUE(udp_send(state_, Bytes{1, 2, 3}));
    ASSERT_TRUE(udp_send(state_, {}));
    ASSERT_TRUE(udp_send(state_, frame(id, {42})));
    EXPECT_EQ(peer.receive(), (Bytes{42}));  // the short bodies sent nothing
}

TEST_F(UdpBridge, PollSelectsSocketsByIds) {
    EchoPeer peer;
    const uint32_t a = open(peer.address());
    const uint32_t b = open(peer.address());
    ASSERT_TRUE(udp_send(state_, frame(a, {1}) + frame(b, {2}) + frame(a, {3})));
    // Both queues must be filled before the poll, or the record count and order checked below
    // would depend on timing.
    ASSERT_TRUE(wait_for_stats(state_, a, [](uint32_t queued, bool) { return queued == 2; }));
    ASSERT_TRUE(wait_for_stats(state_, b, [](uint32_t queued, bool) { return queued == 1; }));

    // An empty list selects no socket, whereas nullopt selects all of them. Unknown ids are passed
    // over without an error.
    EXPECT_TRUE(udp_poll(state_, std::vector<uint32_t>{})->empty());
    EXPECT_TRUE(udp_poll(state_, std::vector<uint32_t>{12345, 777})->empty());
    // Records come grouped by socket in the order of the ids given, here b before a, and in
    // arrival order within a socket. The repeated `a` adds nothing because its queue is already
    // drained.
    auto records = records_of(*udp_poll(state_, std::vector<uint32_t>{b, a, a}));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(std::make_pair(records[0].id, records[0].bytes), std::make_pair(b, Bytes{2}));
    EXPECT_EQ(std::make_pair(records[1].id, records[1].bytes), std::make_pair(a, Bytes{1}));
    EXPECT_EQ(std::make_pair(records[2].id, records[2].bytes), std::make_pair(a, Bytes{3}));
    EXPECT_TRUE(udp_poll(state_, std::nullopt)->empty());
}

TEST_F(UdpBridge, FullQueueDropsTheOldest) {
    LocalPeer peer;
    const uint32_t id = open(peer.address());
    // The peer can only reply to an address it has received from, so the bridge has to send first.
    ASSERT_TRUE(udp_send(state_, frame(id, {0})));
    ASSERT_TRUE(peer.receive());
    // Send in rounds the receive thread can keep up with, so the kernel drops nothing.
    for (uint32_t n = 0; n < 4097; ++n) {
        Bytes payload(4);
        store_u32_le(payload.data(), n);
        peer.reply(payload);
        // Rounds of 128: after n = 127 the queue must hold 128. The last wait, at n = 4095, sees
        // exactly 4096, so the datagram with n = 4096 meets a full queue.
        if (n % 128 == 127) {
            ASSERT_TRUE(wait_for_stats(state_, id, [n](uint32_t queued, bool) { return queued == n + 1; }));
        }
    }
    ASSERT_TRUE(wait_for_stats(state_, id, [](uint32_t queued, bool) { return queued == 4096; }));
    // the 4097th arrives after the queue is full
    for (int i = 0; i < 5000 && (*udp_stats(state_))[0][2] != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The queued count reads 4096 before and after the extra datagram; only the dropped count,
    // awaited above, shows that it has arrived.
    EXPECT_EQ(*udp_stats(state_), Json::parse("[[" + std::to_string(id) + ",4096,1,false]]"));
    auto records = records_of(*udp_poll(state_, std::nullopt));
    ASSERT_EQ(records.size(), 4096u);
    // Payload 0 was dropped to make room, which leaves 1 to 4096 in order.
    EXPECT_EQ(load_u32_le(records.front().bytes.data()), 1u);
    EXPECT_EQ(load_u32_le(records.back().bytes.data()), 4096u);
}

TEST_F(UdpBridge, DeathIsReportedOnceAfterTheQueuedDatagrams) {
    LocalPeer peer;
    const uint32_t id = open(peer.address());
    const uint32_t other = open(peer.address());
    ASSERT_TRUE(udp_send(state_, frame(id, {0})));
    ASSERT_TRUE(peer.receive());
    peer.reply({1, 2, 3});
    peer.reply(Bytes(5000, 1));  // longer than the bridge carries: the socket dies of it
    // Waits for both conditions: the socket is dead while the datagram received earlier is still
    // queued for the poll.
    ASSERT_TRUE(wait_for_stats(state_, id, [](uint32_t queued, bool dead) { return queued == 1 && dead; }));
    ASSERT_TRUE(udp_send(state_, frame(id, {5})));  // a dead socket's frames are skipped

    testing::internal::CaptureStderr();
    auto answer = udp_poll(state_, std::nullopt);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer);
    auto records = records_of(*answer);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, 0);
    EXPECT_EQ(records[0].bytes, (Bytes{1, 2, 3}));
    EXPECT_EQ(records[1].kind, 1);
    EXPECT_EQ(records[1].id, id);
    EXPECT_THAT(std::string(records[1].bytes.begin(), records[1].bytes.end()), StartsWith("socket error: "));
    // 20 bytes for the datagram record (17 + 3), then the 9-byte header of the death record and
    // its text.
    EXPECT_EQ(answer->size(), 20u + 9u + records[1].bytes.size());
    // The poll that reports the death also removes the socket, so the log line appears during that
    // call and later polls and stats no longer know the id.
    EXPECT_EQ(log, "[UdpBridge] #" + std::to_string(id) + " reaped after death report (" + peer.address() + ")\n");

    EXPECT_TRUE(udp_poll(state_, std::vector<uint32_t>{id})->empty());
    EXPECT_EQ(*udp_stats(state_), Json::parse("[[" + std::to_string(other) + ",0,0,false]]"));
}

TEST_F(UdpBridge, RefusalWhilePeerIsNotListeningKeepsTheSocket) {
    uint16_t port;
    {
        // Binds a port and gives it up at the end of the block, which yields a number that very
        // likely has no listener.
        LocalPeer gone;
        port = gone.port();
    }
    const uint32_t id = open("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(udp_send(state_, frame(id, {1})));  // answered by a port-unreachable
    // Let the refusal reach the receive thread before the peer appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(udp_send(state_, frame(id, {2})));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The refusals neither mark the socket dead nor show up as records in the poll below.
    EXPECT_EQ((*udp_stats(state_))[0][3], false);
    EXPECT_TRUE(udp_poll(state_, std::nullopt)->empty());
}

TEST_F(UdpBridge, CloseAndKeepAliveOfUnknownIdsSucceed) {
    EXPECT_TRUE(udp_close(state_, 4242));
    EXPECT_TRUE(udp_keepalive(state_, 4242, {1}, 10));
    EXPECT_EQ(*udp_close_all(state_), 0u);
    LocalPeer peer;
    const uint32_t id = open(peer.address());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(udp_close(state_, id));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[UdpBridge] #" + std::to_string(id) + " closed (" + peer.address() + ")\n");
    EXPECT_TRUE(udp_poll(state_, std::nullopt)->empty());  // no death record for a closed socket
    open(peer.address());
    open(peer.address());
    // Counts only the sockets open at the time of the call, not the one closed above.
    EXPECT_EQ(*udp_close_all(state_), 2u);
    EXPECT_EQ(*udp_stats(state_), Json::array());
}

// ---- keep-alive on fake time ---------------------------------------------------------

// Wall time the test sets, and a sleeper that lets the keep-alive thread pass one tick at a
// time and records who sleeps for how long.
struct FakeBridgeTime {
    // Shared and atomic: the function made by time() holds its own reference to the same value, so
    // the test can move the clock while the keep-alive thread reads it.
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(1'000'000.0);
    UdpBridgeTime time() const {
        UdpBridgeTime t;
        t.now_ms = [now = now] { return now->load(); };
        return t;
    }
};

// A clock whose sleeps end only when the test calls tick(), whatever duration was asked for. One
// condition variable serves both sides, hence notify_all and a predicate on each wait.
class GatedSleeper final : public Clock {
public:
    Instant now() const override { return Instant(); }
    void sleep_for(std::chrono::nanoseconds duration) override {
        std::unique_lock lock(mutex_);
        sleepers_.insert(std::this_thread::get_id());
        durations_.push_back(duration);
        ++waiting_;
        changed_.notify_all();
        // Each release is counted and used up by one sleep, so a tick() that comes early is not
        // lost and never lets two sleeps through.
        changed_.wait(lock, [&] { return released_ > 0; });
        --released_;
        --waiting_;
    }
    // Lets one sleep end and waits until the thread is asleep again (its tick is done).
    void tick() {
        std::unique_lock lock(mutex_);
        // Blocks until some thread is asleep, so it must not be called where nothing uses this
        // sleeper.
        changed_.wait(lock, [&] { return waiting_ > 0; });
        const size_t before = durations_.size();
        ++released_;
        changed_.notify_all();
        // A new entry in `durations_` means the thread has finished its work and gone back to
        // sleep. `before` was read under the same lock, so that entry cannot be missed.
        changed_.wait(lock, [&] { return durations_.size() > before; });
    }
    size_t sleeper_count() {
        std::lock_guard lock(mutex_);
        return sleepers_.size();
    }
    std::vector<std::chrono::nanoseconds> durations() {
        std::lock_guard lock(mutex_);
        return durations_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::thread::id> sleepers_;
    std::vector<std::chrono::nanoseconds> durations_;
    int waiting_ = 0;
    int released_ = 0;
};

TEST(UdpKeepAlive, TickSendsOnlyPayloadsPastTheirInterval) {
    FakeBridgeTime fake;
    UdpBridgeTime time = fake.time();
    time.sleeper = std::make_shared<GatedSleeper>();  // the thread stays asleep: ticks are the test's
    UdpBridgeState state(time);
    LocalPeer peer;
    const uint32_t id = *udp_open(state, peer.address(), std::nullopt);
    const double opened = fake.now->load();
    ASSERT_TRUE(udp_keepalive(state, id, {0xCA, 0xFE}, 1000));

    // The comparison is strict: 1000 ms after opening is not yet due, 1000.5 is. At 1500 only
    // 499.5 ms have passed since that send.
    udp_keepalive_tick(*state.sockets, opened + 1000);  // not more than the interval yet
    udp_keepalive_tick(*state.sockets, opened + 1000.5);
    udp_keepalive_tick(*state.sockets, opened + 1500);  // sent at +1000.5: not due again
    ASSERT_TRUE(udp_send(state, frame(id, {1})));
    EXPECT_EQ(peer.receive(), (Bytes{0xCA, 0xFE}));
    // Arriving straight after a single keep-alive, this marker shows that the other two ticks sent
    // nothing.
    EXPECT_EQ(peer.receive(), (Bytes{1}));

    // Front-end traffic restarts the wait.
    fake.now->store(opened + 1900);
    ASSERT_TRUE(udp_send(state, frame(id, {2})));
    // The send at 1900 restarted the wait, so only 700 ms have passed here; counted from the
    // keep-alive at 1000.5 it would have been due. At 2901 the gap is 1001 and the payload goes
    // out.
    udp_keepalive_tick(*state.sockets, opened + 2600);
    udp_keepalive_tick(*state.sockets, opened + 2901);
    EXPECT_EQ(peer.receive(), (Bytes{2}));
    EXPECT_EQ(peer.receive(), (Bytes{0xCA, 0xFE}));

    // No interval, or no payload, sends nothing.
    for (const auto& [data, interval] : {std::pair<std::vector<uint8_t>, double>{{7}, 0}, {{7}, -5}, {{}, 10}}) {
        // Each call replaces the previous setting. The tick lies so far ahead that a usable
        // setting would certainly be due.
        ASSERT_TRUE(udp_keepalive(state, id, data, interval));
        udp_keepalive_tick(*state.sockets, opened + 1e9);
    }
    ASSERT_TRUE(udp_send(state, frame(id, {3})));
    EXPECT_EQ(peer.receive(), (Bytes{3}));
    (void)udp_close_all(state);
}

TEST(UdpKeepAlive, OneThreadForAllSocketsTicksEvery100Ms) {
    FakeBridgeTime fake;
    auto sleeper = std::make_shared<GatedSleeper>();
    UdpBridgeTime time = fake.time();
    time.sleeper = sleeper;
    UdpBridgeState state(time);
    LocalPeer peer;
    const uint32_t first = *udp_open(state, peer.address(), std::nullopt);
    const uint32_t second = *udp_open(state, peer.address(), std::nullopt);
    ASSERT_TRUE(udp_keepalive(state, first, {1}, 250));
    ASSERT_TRUE(udp_keepalive(state, second, {2}, 250));
    for (int tick = 1; tick <= 3; ++tick) {
        // The time moves before the sleep is released, so the tick that follows sees the new
        // value: 100, 200, then 300 ms after opening.
        fake.now->store(fake.now->load() + 100);
        sleeper->tick();
    }
    // Collected in a set because the order in which the two sockets are served is not part of the
    // check.
    std::set<Bytes> sent{*peer.receive(), *peer.receive()};
    EXPECT_EQ(sent, (std::set<Bytes>{{1}, {2}}));  // both due at the third tick (300 > 250)
    // Sleepers are recorded by thread id, so one entry after several ticks means a single thread
    // served both sockets.
    EXPECT_EQ(sleeper->sleeper_count(), 1u);
    for (auto slept : sleeper->durations()) EXPECT_EQ(slept, std::chrono::milliseconds(100));
    (void)udp_close_all(state);
}

}  // namespace
