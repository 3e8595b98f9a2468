// Raw bodies of udp_send: the frame walk never reads past the body, hands over frames that
// tile it exactly, and the poll records written for them read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/udp_bridge/udp_wire.h"

using namespace morvask;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView body(data, size);
    size_t covered = 0;
    Bytes records;
    std::vector<std::pair<uint32_t, ByteView>> frames;
    auto walked = net::for_each_send_frame(body, [&](uint32_t id, ByteView payload) {
        if (payload.data() != data + covered + 8) __builtin_trap();
        covered += 8 + payload.size();
        frames.emplace_back(id, payload);
        net::append_datagram_record(records, id, double(covered), payload);
    });
    if (walked && size - covered >= 8) __builtin_trap();
    if (!walked && size - covered < 8) __builtin_trap();
    size_t p = 0;
    for (const auto& [id, payload] : frames) {
        if (records[p] != 0 || load_u32_le(&records[p + 1]) != id || load_u32_le(&records[p + 13]) != payload.size())
            __builtin_trap();
        if (!payload.empty() && std::memcmp(&records[p + 17], payload.data(), payload.size()) != 0) __builtin_trap();
        p += 17 + payload.size();
    }
    if (p != records.size()) __builtin_trap();
    return 0;
}
