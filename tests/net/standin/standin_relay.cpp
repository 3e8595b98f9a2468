#include "standin_relay.h"

#include <string>

namespace standin {

namespace {

void put_le16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void put_le32(Bytes& b, uint32_t v) { put_le16(b, uint16_t(v)); put_le16(b, uint16_t(v >> 16)); }
uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t le32(const Bytes& b, size_t at) { return uint32_t(le16(b, at)) | (uint32_t(le16(b, at + 2)) << 16); }
void copy(Bytes& out, const Bytes& in, size_t at, size_t n) { out.insert(out.end(), in.begin() + long(at), in.begin() + long(at + n)); }

constexpr size_t kUpdateSize = 33;  // CS_PlayerUpdate without active utilities
constexpr size_t kUseItemSize = 17;
constexpr size_t kDeathSize = 16;

}  // namespace

Relay::Relay(Server& first, Server& second) : first_(first), second_(second) {
    first_.on_client_packet = [this](const Bytes& p, uint64_t now) { forward(first_, second_, p, now); };
    second_.on_client_packet = [this](const Bytes& p, uint64_t now) { forward(second_, first_, p, now); };
}

void Relay::forward(Server& from, Server& to, const Bytes& p, uint64_t now_ms) {
    if (p[0] == 37) {  // the client joined: the other one sees it enter
        if (auto self = from.joined_self()) {
            Player entering = *self;
            entering.relayed = true;
            to.announce(entering, now_ms);
        }
        return;
    }
    auto self = from.joined_self();
    if (!self) return;
    auto note = [&](const std::string& line) { to.observed().notes.push_back(line); };
    switch (p[0]) {
        case 28: {  // CS_PlayerUpdate: energy, 0, tick16, 0, item, tick32, health, v xyz, p xyz, yaw, direction, 0x49, utilities
            if (p.size() < kUpdateSize) return;
            Bytes u = {27, 0};
            copy(u, p, 9, 2);                 // item
            put_le16(u, self->id);            // vehicle id: the player's own
            put_le32(u, le32(p, 11));         // the sender's server tick
            put_le16(u, self->id);
            copy(u, p, 15, 14);               // health, velocity, position
            copy(u, p, 29, 3);                // yaw, direction
            u.push_back(0);
            copy(u, p, kUpdateSize, p.size() - kUpdateSize);
            to.send_unreliable(u);
            if (int16_t(le16(p, 9)) > 0) note("relay shot from=" + std::to_string(self->id) + " item=" + std::to_string(le16(p, 9)));
            return;
        }
        case 15: {  // CS_PlayerUseItem: target, 0, item, x, y, yaw
            if (p.size() < kUseItemSize) return;
            Bytes u = {24, 0};
            put_le32(u, self->id);
            copy(u, p, 1, 4);                 // target vehicle
            put_le32(u, 0);
            copy(u, p, 9, 7);                 // item, x, y, yaw
            u.push_back(0);
            to.send_reliable(u, 0, now_ms);
            note("relay item-use from=" + std::to_string(self->id) + " item=" + std::to_string(le16(p, 9)));
            return;
        }
        case 33: {  // CS_PlayerDeath: kill type, killer, 0, vehicle, x, y
            if (p.size() < kDeathSize) return;
            Bytes d = {15, p[1]};
            put_le16(d, self->id);
            copy(d, p, 8, 2);                 // the victim's vehicle
            copy(d, p, 2, 4);                 // killer
            put_le16(d, 0);                   // points, personal points, experience, cash
            put_le16(d, 0);
            put_le16(d, 0);
            put_le16(d, 0);
            copy(d, p, 10, 4);                // position
            put_le16(d, 0);
            d.push_back(0);
            from.send_reliable(d, 0, now_ms);
            to.send_reliable(d, 0, now_ms);
            note("relay death victim=" + std::to_string(self->id) + " killer=" + std::to_string(le32(p, 2)));
            return;
        }
        default:
            return;
    }
}

}  // namespace standin
