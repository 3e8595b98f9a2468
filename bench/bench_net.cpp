// Reliable messages per second between the game client and the stand-in zone server over
// UDP on 127.0.0.1, in both directions, on the real clock.

#include <benchmark/benchmark.h>

#include "net/client/connection.h"
#include "net/client/reliable.h"
#include "net/client/tick.h"
#include "standin_server.h"

namespace {

using namespace morvask;
using namespace morvask::net;

uint64_t now_ms() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

struct Loopback {
    standin::Server server{standin::Script{}};
    NetClient client{[] {
        NetEnvironment env = default_net_environment();
        env.log = [](std::string_view) {};
        return env;
    }()};

    Loopback() {
        if (!connect_zone(client, server.address())) throw std::runtime_error("connect failed");
        while (client.state != ConnState::Connected) step();
    }
    void step() {
        server.step(now_ms());
        client_tick(client);
    }
};

void BM_ServerToClientReliable(benchmark::State& state) {
    Loopback link;
    const size_t batch = static_cast<size_t>(state.range(0));
    Bytes message(64, 0x11);
    message[0] = 200;
    for (auto _ : state) {
        link.client.events.clear();
        for (size_t i = 0; i < batch; ++i) link.server.send_reliable(message, 0, now_ms());
        while (link.client.events.size() < batch || link.server.reliable_backlog(0) > 0) link.step();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch));
}
BENCHMARK(BM_ServerToClientReliable)->Arg(32)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_ClientToServerReliable(benchmark::State& state) {
    Loopback link;
    const size_t batch = static_cast<size_t>(state.range(0));
    Bytes message(64, 0x22);
    message[0] = 200;
    for (auto _ : state) {
        link.server.observed().reliable_in_order.clear();
        for (size_t i = 0; i < batch; ++i) (void)send_reliable(link.client, 0, message, false);
        while (link.server.observed().reliable_in_order.size() < batch || !link.client.streams[0].unacked.empty())
            link.step();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(batch));
}
BENCHMARK(BM_ClientToServerReliable)->Arg(32)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
