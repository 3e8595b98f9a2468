#pragma once
// Shared by the network client fuzz targets: a client environment on a fake clock whose
// socket drops every send and never receives, with logging switched off.

#include <cstdint>
#include <memory>
#include <string>

#include "base/clock.h"
#include "net/client/net_client.h"

namespace morvask::net::fuzz {

class NullSocket final : public DatagramSocket {
public:
    Result<void> send(ByteView) override { return {}; }
    std::optional<size_t> receive(std::span<uint8_t>) override { return std::nullopt; }
};

inline NetEnvironment null_socket_env(FakeClock& clock, uint32_t random) {
    NetEnvironment env;
    env.clock = &clock;
    env.random_u32 = [random] { return random; };
    env.log = [](std::string_view) {};
    env.open_socket = [](const std::string&) -> Result<std::unique_ptr<DatagramSocket>> {
        return std::unique_ptr<DatagramSocket>(std::make_unique<NullSocket>());
    };
    return env;
}

}  // namespace morvask::net::fuzz
