/*
 * Covers the path from the client's event queue to the emitted JSON batch, and the wait that comes
 * before it. drain_events empties the queue and thins out player updates when it is long;
 * run_pump_iteration takes the shared lock, drains and emits one array if there is anything to
 * emit. wait_for_pump_work returns at once when there is an event or a connection and otherwise
 * blocks until one appears. The client inside NetState is reached through its lock, which stays
 * unusable once an exception has escaped while it was held.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fake_net.h"
#include "net/client/connection.h"
#include "net/client/pump.h"

namespace morvask::net {
namespace {

using testing::FakeNet;

PlayerUpdate update_of(uint16_t player, int16_t x) {
    PlayerUpdate u;
    u.player_id = player;
    u.position_x = x;
    return u;
}

TEST(Drain, SixtyFourEventsLeaveUnchanged) {
    FakeNet net;
    NetClient client(net.env());
    // 64 is the longest queue left alone, even though these updates are all for one player and 63
    // of them are stale.
    for (int i = 0; i < 64; ++i) client.push(update_of(7, int16_t(i)));
    EXPECT_EQ(drain_events(client).size(), 64u);
    EXPECT_TRUE(client.events.empty());
    EXPECT_TRUE(net.log.empty());
}

TEST(Drain, LongQueueKeepsTheNewestUpdatePerPlayer) {
    FakeNet net;
    NetClient client(net.env());
    // 54 pings, 10 updates for player 7 and one for player 9 make 65 events, one over the limit.
    // Only the last update for player 7 survives, so 9 go and 56 stay. Pings are not thinned out,
    // which puts the two kept updates at 54 and 55.
    for (int i = 0; i < 54; ++i) client.push(PingUpdate{uint16_t(i)});
    for (int i = 0; i < 10; ++i) client.push(update_of(7, int16_t(i)));
    client.push(update_of(9, 100));
    auto kept = drain_events(client);
    ASSERT_EQ(kept.size(), 56u);
    EXPECT_EQ(std::get<PlayerUpdate>(kept[54]).position_x, 9);
    EXPECT_EQ(std::get<PlayerUpdate>(kept[55]).player_id, 9);
    EXPECT_TRUE(net.logged("[NET] catch-up coalesce: 65 events -> 56 (dropped 9 stale PlayerUpdates)"));
}

TEST(Drain, SameVehicleDifferentPlayersBothKept) {
    FakeNet net;
    NetClient client(net.env());
    // 63 resets and two updates also make 65, so thinning does run. Both updates stay because the
    // key is the player, not the vehicle they share.
    for (int i = 0; i < 63; ++i) client.push(GameReset{});
    PlayerUpdate a = update_of(1, 0), b = update_of(2, 0);
    a.vehicle_id = b.vehicle_id = 5;
    client.push(a);
    client.push(b);
    EXPECT_EQ(drain_events(client).size(), 65u);
}

TEST(Pump, IterationEmitsOneBatchAndReportsGaps) {
    FakeNet net;
    NetState state(net.env());
    std::vector<std::string> pump_log;
    std::vector<Json> emitted;
    LogSink log = [&](std::string_view line) { pump_log.emplace_back(line); };
    EmitEvents emit = [&](const Json& payload) { emitted.push_back(payload); };
    PumpLoop loop;

    // The first iteration has no earlier one to measure from, so it sets the starting time and
    // logs no gap. The 80 ms before the second one then gives the single log line.
    run_pump_iteration(state, loop, net.clock, log, emit);
    EXPECT_TRUE(emitted.empty());  // an empty drain emits nothing

    (*state.lock())->push(Connected{});
    (*state.lock())->push(PingUpdate{4});
    net.advance_ms(80);
    run_pump_iteration(state, loop, net.clock, log, emit);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].dump(), R"([{"type":"Connected"},{"type":"PingUpdate","ping_ms":4}])");
    ASSERT_EQ(pump_log.size(), 1u);
    EXPECT_EQ(pump_log[0], "[PUMPLOOP] iteration gap=80ms (expected ~2ms) — thread scheduling delay, not lock contention");
}

TEST(Pump, PoisonedLockSilencesTheIteration) {
    FakeNet net;
    NetState state(net.env());
    (*state.lock())->push(Connected{});
    try {
        auto guard = state.lock();
        // The guard is destroyed while the exception unwinds, and that is what poisons the lock.
        // The event pushed beforehand matters: without it, an empty result would prove nothing.
        throw std::runtime_error("fail inside");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(state.poisoned());
    std::vector<Json> emitted;
    PumpLoop loop;
    // The iteration swallows the lock error and emits nothing, whereas step_and_drain hands the
    // same error to its caller.
    run_pump_iteration(state, loop, net.clock, [](std::string_view) {}, [&](const Json& j) { emitted.push_back(j); });
    EXPECT_TRUE(emitted.empty());
    auto stepped = step_and_drain(state);
    ASSERT_FALSE(stepped);
    EXPECT_EQ(stepped.error(), "poisoned lock: another task failed inside");
}

TEST(Pump, WaitsOnlyWhileThereIsNothingToHandOn) {
    FakeNet net;
    NetState state(net.env());
    (*state.lock())->push(Connected{});
    EXPECT_FALSE(wait_for_pump_work(state));  // an event is waiting
    (void)drain_events(**state.lock());
    ASSERT_TRUE(connect_zone(**state.lock(), "127.0.0.1:5000"));
    EXPECT_FALSE(wait_for_pump_work(state));  // connected
}

TEST(Pump, IdleWaitEndsWithAConnectionOrAnEvent) {
    using Waker = std::function<void(NetClient&)>;
    // Each wake-up gets a fresh client, so an event left by one case cannot end the wait of the
    // other.
    for (const auto& [what, wake] : {std::pair<const char*, Waker>{"connection", [](NetClient& c) {
                                         ASSERT_TRUE(connect_zone(c, "127.0.0.1:5000"));
                                     }},
                                     std::pair<const char*, Waker>{"event while disconnected", [](NetClient& c) {
                                         disconnect(c, "Client disconnected");
                                     }}}) {
        SCOPED_TRACE(what);
        FakeNet net;
        NetState state(net.env());
        // The waiter reads the signal under the lock; once it has, the lock is free again and
        // the waker's change must end the wait (a lost wake-up would hang here).
        std::future<bool> waited = std::async(std::launch::async, [&] { return wait_for_pump_work(state); });
        for (;;) {
            auto guard = state.lock();
            // A count above 1 means the waiter holds its own reference to the signal. Waking it
            // earlier could let it find the work before it ever blocked, and it would then return
            // false.
            if ((*guard)->pump_signal.use_count() > 1) {
                wake(**guard);
                break;
            }
        }
        EXPECT_TRUE(waited.get());
    }
}

}  // namespace
}  // namespace morvask::net
