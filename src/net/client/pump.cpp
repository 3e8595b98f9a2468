#include "net/client/pump.h"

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

Result<std::vector<ClientEvent>> step_and_drain(NetState& state) {
    std::vector<ClientEvent> events;
    std::vector<PendingFileWrite> writes;
    LogSink log;
    {
        auto guard = state.lock();
        if (!guard) return std::move(guard).take_error();
        NetClient& client = **guard;
        client_tick(client);
        events = drain_events(client);
        writes = take_file_writes(client);
        if (!writes.empty()) log = client.env.log;
    }
    if (!writes.empty()) write_downloaded_files(std::move(writes), log);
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
    std::vector<PendingFileWrite> writes;
    LogSink client_log;
    {
        auto guard = state.lock();
        if (!guard) return;  // a poisoned lock silences the pump without ending it
        NetClient& client = **guard;
        uint64_t lock_wait = elapsed_ms(t0, clock.now());
        Instant t1 = clock.now();
        client_tick(client);
        events = drain_events(client);
        writes = take_file_writes(client);
        if (!writes.empty()) client_log = client.env.log;
        uint64_t work = elapsed_ms(t1, clock.now());
        if (lock_wait > 15 || work > 15)
            log(cat("[PUMP] lock_wait=", lock_wait, "ms work=", work, "ms events=", events.size()));
    }
    // The disk is touched outside the lock, and before the batch leaves, so the front end
    // never hears of a file (AssetReady) that is not written yet.
    if (!writes.empty()) write_downloaded_files(std::move(writes), client_log);
    if (!events.empty()) emit(events_to_json(events));
}

void net_event_pump(std::shared_ptr<NetState> state, EmitEvents emit) {
    PumpLoop loop;
    LogSink log = [](std::string_view line) { log_plain(line); };
    Clock& clock = system_clock();
    for (;;) {
        clock.sleep_for(std::chrono::milliseconds(2));
        run_pump_iteration(*state, loop, clock, log, emit);
    }
}

}  // namespace morvask::net
