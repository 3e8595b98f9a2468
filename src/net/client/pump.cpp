#include "net/client/pump.h"

#include <pthread.h>

#include <unordered_map>

#include "base/log.h"
#include "net/client/assets.h"
#include "net/client/text.h"
#include "net/client/tick.h"

namespace morvask::net {

std::vector<ClientEvent> drain_events(NetClient& client) {
    std::vector<ClientEvent> taken = std::move(client.events);
    client.events.clear();
    if (taken.size() <= kCoalesceThreshold) return taken;
    std::unordered_map<uint16_t, size_t> last_update;
    for (size_t i = 0; i < taken.size(); ++i)
        if (auto* update = std::get_if<PlayerUpdate>(&taken[i])) last_update[update->player_id] = i;
    std::vector<ClientEvent> kept;
    kept.reserve(taken.size());
    for (size_t i = 0; i < taken.size(); ++i) {
        auto* update = std::get_if<PlayerUpdate>(&taken[i]);
        if (update && last_update[update->player_id] != i) continue;
        kept.push_back(std::move(taken[i]));
    }
    if (kept.size() != taken.size())
        client.log(cat("[NET] catch-up coalesce: ", taken.size(), " events -> ", kept.size(), " (dropped ",
                       taken.size() - kept.size(), " stale PlayerUpdates)"));
    return kept;
}

namespace {

// What one locked step leaves for after the lock: the files to write and the asset list to
// compare with the install folder.
struct LeftOutsideLock {
    std::vector<PendingFileWrite> writes;
    std::optional<AssetCheck> check;
    LogSink log;
};

LeftOutsideLock take_work_outside_lock(NetClient& client) {
    LeftOutsideLock work{take_file_writes(client), take_asset_check(client), {}};
    if (!work.writes.empty() || work.check) work.log = client.env.log;
    return work;
}

// The disk is touched outside the lock, and before the batch leaves, so the front end never
// hears of a file (AssetReady) that is not written yet. The outcome of a comparison is
// applied under the lock again and its events join the batch.
void finish_outside_lock(NetState& state, LeftOutsideLock work, std::vector<ClientEvent>& events) {
    if (!work.writes.empty()) write_downloaded_files(std::move(work.writes), work.log);
    if (!work.check) return;
    AssetCheckOutcome outcome = compare_asset_files(*work.check, work.log);
    auto guard = state.lock();
    if (!guard) return;
    NetClient& client = **guard;
    apply_asset_check(client, *work.check, std::move(outcome));
    for (ClientEvent& event : drain_events(client)) events.push_back(std::move(event));
}

}  // namespace

Result<std::vector<ClientEvent>> step_and_drain(NetState& state) {
    std::vector<ClientEvent> events;
    LeftOutsideLock work;
    {
        auto guard = state.lock();
        if (!guard) return std::move(guard).take_error();
        NetClient& client = **guard;
        client_tick(client);
        events = drain_events(client);
        work = take_work_outside_lock(client);
    }
    finish_outside_lock(state, std::move(work), events);
    return events;
}

void run_pump_iteration(NetState& state, PumpLoop& loop, Clock& clock, const LogSink& log, const EmitEvents& emit) {
    Instant now = clock.now();
    if (loop.previous_iteration) {
        uint64_t gap = elapsed_ms(*loop.previous_iteration, now);
        if (gap > 50)
            log(cat("[PUMPLOOP] iteration gap=", gap,
                    "ms (expected ~2ms) — thread scheduling delay, not lock contention"));
    }
    loop.previous_iteration = now;

    Instant t0 = clock.now();
    std::vector<ClientEvent> events;
    LeftOutsideLock work;
    {
        auto guard = state.lock();
        if (!guard) return;  // a poisoned lock silences the pump without ending it
        NetClient& client = **guard;
        uint64_t lock_wait = elapsed_ms(t0, clock.now());
        Instant t1 = clock.now();
        client_tick(client);
        events = drain_events(client);
        work = take_work_outside_lock(client);
        uint64_t work_ms = elapsed_ms(t1, clock.now());
        if (lock_wait > 15 || work_ms > 15)
            log(cat("[PUMP] lock_wait=", lock_wait, "ms work=", work_ms, "ms events=", events.size()));
    }
    finish_outside_lock(state, std::move(work), events);
    if (!events.empty()) emit(events_to_json(events));
}

bool wait_for_pump_work(NetState& state) {
    std::shared_ptr<PumpSignal> signal;
    uint64_t seen = 0;
    {
        auto guard = state.lock_ignoring_poison();
        NetClient& client = *guard;
        if (!state.poisoned() && (client.socket || !client.events.empty())) return false;
        // Read under the client's lock: a connection made after this moves the count on.
        signal = client.pump_signal;
        seen = signal->generation();
    }
    signal->wait_past(seen);
    return true;
}

void net_event_pump(std::shared_ptr<NetState> state, EmitEvents emit) {
    pthread_setname_np(pthread_self(), "net-pump");
    PumpLoop loop;
    LogSink log = [](std::string_view line) { log_plain(line); };
    Clock& clock = system_clock();
    for (;;) {
        if (wait_for_pump_work(*state)) loop.previous_iteration.reset();  // idle time is no scheduling delay
        clock.sleep_for(std::chrono::milliseconds(2));
        run_pump_iteration(*state, loop, clock, log, emit);
    }
}

}  // namespace morvask::net
