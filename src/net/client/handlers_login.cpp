// Login, arena, chat and chart packets.

#include "net/client/handlers.h"
#include "net/client/packet_reader.h"
#include "net/client/reliable.h"
#include "net/client/text.h"
#include "net/protocol/game_packets.h"

namespace morvask::net {

// A result of 0 starts a fresh login: it resets the bookkeeping, sends CS_Ready and reports
// success. Other results are reported at once unless a login was already accepted, in which case
// they may be stale and are suppressed or held back.
void on_login(NetClient& client, ByteView payload) {
    if (payload.size() < 27) return;
    Payload p{payload};
    uint8_t result = p.u8(0);
    std::string message = terminated_text(payload, 27).text;
    std::string text = message.empty() ? cat("Result: ", result) : message;
    Instant now = client.now();
    client.log(cat("[NET] SC_Login result=", result, " (+", elapsed_ms_or_zero(client.connected_at, now), "ms) ",
                   result == 0 ? std::string("OK — sending CS_Ready") : text));
    if (result == 0) {
        // The fields below are reset before CS_Ready goes out, so whatever follows is judged
        // against this login and not an earlier one. cs_ready_sends starts at 1 to count the send
        // just below.
        client.state = ConnState::LoggingIn;
        client.login_failures_after_ok = 0;
        client.login_ok_at = now;
        client.cs_ready_sends = 1;
        client.asset_info_seen = false;
        client.pending_login_failure.reset();
        client.seen_asset_names.clear();
        // A failed send is logged but does not undo the login: the state stays LoggingIn and the
        // success event still follows.
        if (Result<void> sent = send_reliable(client, 0, encode_ready(), false); !sent)
            client.log("[NET] Failed to send CS_Ready: " + sent.error());
        client.push(LoginResult{true, text});
        return;
    }
    if (client.state == ConnState::LoggingIn || client.state == ConnState::InZone) {
        // Counts each late failure but logs just the first, so a run of them does not flood the
        // log.
        if (client.login_failures_after_ok++ == 0)
            client.log("[NET] Suppressing stale SC_Login failures after successful login: " + text);
        // Holds a failure only while nothing has answered CS_Ready. A second failure does not
        // replace the first, so the stored time stays that of the first one. The entry is dropped
        // by note_zone_answered or by the next successful login.
        if (client.state == ConnState::LoggingIn && !client.asset_info_seen && !client.pending_login_failure) {
            client.log("[NET] ...nothing has answered CS_Ready since login ok — surfacing it in 6s unless the server "
                       "continues");
            client.pending_login_failure = std::make_pair(now, text);
        }
        return;
    }
    client.push(LoginResult{false, text});
}

// Does its work once per accepted login: asset_info_seen turns later calls into no-ops until
// on_login clears it. The first answer shows that the zone is going on with the login, so a held
// failure was stale and is discarded without an event.
void note_zone_answered(NetClient& client, std::string_view packet_name) {
    if (client.asset_info_seen) return;
    client.asset_info_seen = true;
    Instant now = client.now();
    if (client.pending_login_failure) {
        // Moved out before the reset, which would destroy the text that the log line still needs.
        auto failure = std::move(*client.pending_login_failure);
        client.pending_login_failure.reset();
        client.log(cat("[NET] ", packet_name, " arrived ", elapsed_ms(failure.first, now),
                       "ms after the post-success SC_Login failure — it WAS stale, ignoring (", failure.second, ")"));
    }
    // A note is logged only if CS_Ready had to be repeated.
    if (client.cs_ready_sends >= 2)
        client.log(cat("[NET] ", packet_name, " arrived after ", client.cs_ready_sends, " CS_Ready sends (+",
                       elapsed_ms_or_zero(client.connected_at, now), "ms)"));
}

// Sets InZone whatever the state was before. From then on, on_login suppresses failures without
// holding them back.
void on_enter_arena(NetClient& client) {
    client.log(cat("[NET] SC_EnterArena (+", elapsed_ms_or_zero(client.connected_at, client.now()), "ms)"));
    client.state = ConnState::InZone;
    client.arena_join_pending = false;
    client.push(ArenaEntered{});
}

void on_patch_info(NetClient& client) { note_zone_answered(client, "SC_PatchInfo"); }

void on_arena_message(NetClient& client, ByteView payload) {
    if (payload.size() < 5) return;
    Payload p{payload};
    std::string message = terminated_text(payload, 5).text;
    if (message.empty()) return;
    client.push(ArenaMessage{p.u8(0), p.u32(1), std::move(message)});
}

// Each record is 34 bytes: a 32-byte name and an i16. An empty list is still pushed.
void on_arena_list(NetClient& client, ByteView payload) {
    Payload p{payload};
    ArenaList list;
    for_each_record(payload, 34, 8, [&](size_t at) {
        list.arenas.push_back(ArenaRecord{p.fixed_text(at, 32), p.i16(at + 32)});
    });
    client.push(std::move(list));
}

void on_zone_list(NetClient& client, ByteView payload) {
    Payload p{payload};
    ZoneList list;
    for_each_record(payload, 66, 55, [&](size_t at) {
        list.zones.push_back(ZoneRecord{p.fixed_text(at, 32), p.i16(at + 32), p.fixed_text(at + 34, 32)});
    });
    client.push(std::move(list));
}

// Two single bytes come first, then the sender and the message as terminated texts.
void on_chat(NetClient& client, ByteView payload) {
    if (payload.size() < 2) return;
    Payload p{payload};
    Chat chat{p.u8(0), p.u8(1), {}, {}};
    TerminatedText from = terminated_text(payload, 2);
    chat.from = std::move(from.text);
    // The message starts where the sender's text ends, so without a terminator there is no start
    // for it and it stays empty. The event is pushed either way.
    if (from.terminated) chat.message = terminated_text(payload, from.next).text;
    client.push(std::move(chat));
}

// A 129-byte header, one type byte and a 128-byte title, is followed by entries of varying length:
// alias, squad, two unread bytes and 22 i32 values. An incomplete entry ends the loop, and the
// entries before it are still pushed.
void on_score_chart(NetClient& client, ByteView payload) {
    if (payload.size() < 129) return;
    Payload p{payload};
    ScoreChart chart{p.u8(0), p.fixed_text(1, 128), {}};
    size_t pos = 129;
    while (pos < payload.size()) {
        TerminatedText alias = terminated_text(payload, pos);
        if (!alias.terminated || alias.next >= payload.size()) break;
        TerminatedText squad = terminated_text(payload, alias.next);
        if (!squad.terminated) break;
        // Two skipped bytes plus 22 * 4 = 88 bytes of values must remain, otherwise the reads
        // below would pass the end.
        if (payload.size() - squad.next < 2 + 88) break;
        size_t v = squad.next + 2;
        ScoreEntry e;
        e.alias = std::move(alias.text);
        e.squad = std::move(squad.text);
        int32_t values[22];
        for (int i = 0; i < 22; ++i) values[i] = p.i32(v + 4 * size_t(i));
        e.vehicle_deaths = values[0];
        e.vehicle_kills = values[1];
        e.kill_points = values[2];
        e.death_points = values[3];
        e.assist_points = values[4];
        e.bonus_points = values[5];
        e.kills = values[6];
        e.deaths = values[7];
        // values[8] has no field in ScoreEntry and is passed over; values 10 to 21 fill zonestat.
        e.play_seconds = values[9];
        for (int i = 0; i < 12; ++i) e.zonestat[i] = values[10 + i];
        chart.entries.push_back(std::move(e));
        // With a one-letter alias and squad at 129, the alias ends at 131 and the squad at 133,
        // the values start at 135, and the next entry starts at 223.
        pos = v + 88;
    }
    client.push(std::move(chart));
}

// Reads title, column line and rows as consecutive terminated texts. If the payload ends early,
// the chart is pushed with the parts found so far.
void on_display_chart(NetClient& client, ByteView payload) {
    DisplayChart chart;
    TerminatedText title = terminated_text(payload, 0);
    chart.title = std::move(title.text);
    if (title.terminated && title.next < payload.size()) {
        TerminatedText columns = terminated_text(payload, title.next);
        chart.columns = std::move(columns.text);
        size_t pos = columns.next;
        while (columns.terminated && pos < payload.size()) {
            TerminatedText row = terminated_text(payload, pos);
            // Empty rows are left out, so row indexes can differ from positions on the wire. An
            // unterminated last row is kept before the loop ends.
            if (!row.text.empty()) chart.rows.push_back(std::move(row.text));
            pos = row.next;
            if (!row.terminated) break;
        }
    }
    client.push(std::move(chart));
}

}  // namespace morvask::net
