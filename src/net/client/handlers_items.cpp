// Item, object, banner and player-state packets.

#include <algorithm>

#include "net/client/handlers.h"
#include "net/client/packet_reader.h"
#include "net/client/text.h"

namespace morvask::net {

namespace {

// Upper bound for a banner; longer data is cut to this size, while shorter data is kept at its own
// length.
constexpr size_t kBannerBytes = 432;
// The wire count is a u16 and could claim 65535 slots. With this cap the slot area ends at 8 + 4 *
// 100 = 408, before the experience fields that on_player_state reads at 498.
constexpr size_t kMaxInventorySlots = 100;

// Reads the part shared by on_player_state and on_player_inventory: cash at 0, slot count at 6,
// then four-byte slots from 8. The payload must hold at least 8 bytes, which both callers check
// first. Experience is left for the caller to fill.
PlayerState read_player_state(const Payload& p) {
    PlayerState state;
    state.cash = p.i32(0);
    size_t slots = std::min<size_t>(p.u16(6), kMaxInventorySlots);
    for (size_t i = 0; i < slots; ++i) {
        size_t at = 8 + 4 * i;
        // The count may promise more than was sent. With 14 bytes and a count of 3, slot 0 ends at
        // 12 and is read, but slot 1 would end at 16, so reading stops.
        if (at + 4 > p.size()) break;
        uint16_t item = p.u16(at);
        // Item 0 is an empty slot. Skipping it means an index in the inventory list is not the
        // slot number on the wire.
        if (item == 0) continue;
        state.inventory.emplace_back(item, static_cast<int32_t>(p.i16(at + 2)));
    }
    return state;
}

// Copies the banner out of the payload from the given offset, which must not lie beyond the
// payload's end. An offset equal to the size gives an empty banner.
std::vector<uint8_t> banner_bytes(ByteView payload, size_t from) {
    ByteView banner = payload.subspan(from);
    if (banner.size() > kBannerBytes) banner = banner.first(kBannerBytes);
    return std::vector<uint8_t>(banner.begin(), banner.end());
}

}  // namespace

void on_player_state(NetClient& client, ByteView payload) {
    if (payload.size() < 8) return;
    Payload p{payload};
    PlayerState state = read_player_state(p);
    // Both experience values are read together or not at all, since the second one ends at byte
    // 506.
    if (payload.size() >= 506) {
        state.experience = p.i32(498);
        state.experience_remaining = p.i32(502);
    }
    // Copies the experience values before the state is moved into the event queue on the next
    // line.
    Skills skills{state.experience, state.experience_remaining, {}};
    client.push(std::move(state));
    if (payload.size() < 510) return;
    size_t k = p.u16(508);
    // The field at 508 counts bytes, two per skill id: 6 gives 3 ids, 7 also gives 3, and 200 or
    // more is held at 100.
    size_t count = k < 200 ? k / 2 : 100;
    for (size_t i = 0; i < count; ++i) {
        size_t at = 510 + 2 * i;
        if (at + 2 > payload.size()) break;
        int16_t id = p.i16(at);
        if (id >= 1) skills.skill_ids.push_back(static_cast<uint16_t>(id));
    }
    // Without a usable id no Skills event goes out, whereas on_skills pushes its list even when it
    // is empty.
    if (!skills.skill_ids.empty()) client.push(std::move(skills));
}

void on_player_inventory(NetClient& client, ByteView payload) {
    if (payload.size() < 8) return;
    client.push(read_player_state(Payload{payload}));
}

void on_skills(NetClient& client, ByteView payload) {
    if (payload.size() < 12) return;
    Payload p{payload};
    Skills skills{p.i32(0), p.i32(4), {}};
    // The count is signed, so a negative one skips the loop and the event carries no ids. A count
    // larger than the payload stops at the last complete id.
    int16_t count = p.i16(10);
    for (int i = 0; i < count; ++i) {
        size_t at = 12 + 2 * size_t(i);
        if (at + 2 > payload.size()) break;
        skills.skill_ids.push_back(p.u16(at));
    }
    client.push(std::move(skills));
}

void on_items_update(NetClient& client, ByteView payload) {
    Payload p{payload};
    ItemsUpdate update;
    for_each_record(payload, 10, -1, [&](size_t at) {
        update.items.push_back(ItemRecord{p.i16(at), p.i16(at + 2), p.u16(at + 4), p.u16(at + 6), p.u16(at + 8)});
    });
    client.push(std::move(update));
}

void on_item_drop(NetClient& client, ByteView payload) {
    if (payload.size() < 4) return;
    Payload p{payload};
    client.push(ItemDrop{p.u16(0), p.u16(2)});
}

// Requires the full 21 bytes although the last field read is byte 19. Bytes 0 and 9 to 12 are
// skipped.
void on_item_used(NetClient& client, ByteView payload) {
    if (payload.size() < 21) return;
    Payload p{payload};
    client.push(ItemUsed{p.u32(1), p.u32(5), p.i16(13), p.i16(15), p.i16(17), p.u8(19)});
}

void on_multi_item(NetClient& client, ByteView payload) {
    if (payload.size() < 4) return;
    Payload p{payload};
    client.push(MultiItem{p.i16(0), p.i16(2)});
}

void on_item_reload(NetClient& client, ByteView payload) {
    if (payload.size() < 2) return;
    client.push(ItemReload{Payload{payload}.i16(0)});
}

void on_shop_finished(NetClient& client, ByteView payload) {
    if (payload.empty()) return;
    client.push(ShopFinished{Payload{payload}.flag(0)});
}

// The fields after the first byte start at 7; bytes 1 to 6 and those from 21 on are not read.
void on_ball_state(NetClient& client, ByteView payload) {
    if (payload.size() < 25) return;
    Payload p{payload};
    client.push(BallState{p.u8(0), p.i16(7), p.i16(9), p.i16(11), p.i16(13), p.i16(15), p.i16(17), p.i16(19)});
}

void on_flag_update(NetClient& client, ByteView payload) {
    if (payload.empty()) return;
    // Ten bytes of 0xFF are a marker, not a flag. This must come before the record loop, because
    // ten bytes are also exactly one record and would decode as flag 65535 with every other field
    // -1.
    if (payload.size() == 10 && std::all_of(payload.begin(), payload.end(), [](uint8_t b) { return b == 0xFF; })) {
        client.push(FlagUpdate{{}, true});
        return;
    }
    Payload p{payload};
    FlagUpdate update;
    for_each_record(payload, 10, 26, [&](size_t at) {
        update.flags.push_back(FlagRecord{p.u16(at), p.i16(at + 2), p.i16(at + 4), p.i16(at + 6), p.i16(at + 8)});
    });
    // Dropping an empty result here keeps an event without flags reserved for the 0xFF marker
    // above.
    if (update.flags.empty()) return;
    client.push(std::move(update));
}

void on_lio_update(NetClient& client, ByteView payload) {
    Payload p{payload};
    LioUpdate update;
    for_each_record(payload, 5, 25, [&](size_t at) { update.updates.push_back(SwitchRecord{p.flag(at), p.i32(at + 1)}); });
    client.push(std::move(update));
}

void on_send_banner(NetClient& client, ByteView payload) {
    if (payload.size() < 2) {
        client.log("[NET] SC_SendBanner deserialize failed: failed to fill whole buffer");
        return;
    }
    BannerData banner{Payload{payload}.i16(0), banner_bytes(payload, 2)};
    // Logged before the push, which moves the banner away.
    client.log(cat("[NET] SC_SendBanner from player_id=", banner.player_id, " (", banner.banner_data.size(), " bytes)"));
    client.push(std::move(banner));
}

void on_banner_info(NetClient& client, ByteView payload) {
    if (payload.size() < 4) return;
    client.push(BannerInfo{Payload{payload}.i32(0), banner_bytes(payload, 4)});
}

}  // namespace morvask::net
