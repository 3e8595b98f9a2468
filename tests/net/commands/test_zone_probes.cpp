// Zone ping through a fake ping tool and population probes against local UDP peers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/byte_io.h"
#include "net/commands/zone_probes.h"
#include "temp_folder.h"

using namespace morvask;

namespace {

// Each row pairs a whole tool output with the milliseconds expected from it. A fraction is dropped
// (12.9 gives 12), but a result below one, or "time<1ms", counts as 1. The first readable time
// wins, so "time<5" is not reached in the fourth row, while the malformed 1.2.3 is passed over for
// the later 7. A space after the equals sign gives no match, and a number too long for int64_t is
// held at INT64_MAX.
TEST(ZonePing, TimeFromTheToolsOutput) {
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"64 bytes: icmp_seq=1 ttl=64 time=23 ms", 23},
        {"Reply from 1.2.3.4: time<1ms", 1},
        {"time=0.4 ms", 1},
        {"time=12.9 ms then time<5", 12},
        {"time=1.2.3 ms time<7ms", 7},
        {"time= 5 ms", std::nullopt},
        {"no numbers here", std::nullopt},
        {"time=99999999999999999999999", INT64_MAX},
    };
    for (const auto& [output, expected] : cases) EXPECT_EQ(net::ping_time_from_output(output), expected) << output;
}

// A dash is fine inside a name ("a-b.c") but not at the start of the host or of a part after a
// dot, where "x.-y" fails. Empty parts, spaces and shell characters are refused too, while
// underscores and the colons of IPv6 addresses pass.
TEST(ZonePing, OnlyHostNamesAndAddressesReachTheTool) {
    for (const char* host : {"zone.example.org", "10.0.0.1", "fe80::1", "my_host", "a-b.c"})
        EXPECT_TRUE(net::is_pingable_host(host)) << host;
    for (const char* host : {"", "-c", "-f", "a b", "host;rm", "a..b", ".a", "x.-y", "$(id)"})
        EXPECT_FALSE(net::is_pingable_host(host)) << host;
}

// Replaces the ping tool with a shell script in a temporary folder. The script's first action is
// to append one line to "runs", so launches are counted even when the body given by the test exits
// with an error.
struct FakePing {
    net_test::TempFolder folder;
    net::PingOptions options;
    explicit FakePing(const std::string& body) {
        std::string path = folder.file("ping", "#!/bin/sh\necho run >> \"" + folder.str() + "/runs\"\n" + body);
        // The file must carry the execute bit, since it is started as a program through its #!
        // line.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        options.program = path;
    }
    size_t runs() const {
        std::string text = folder.read("runs");
        return size_t(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST(ZonePing, ResultsFromTheTool) {
    {
        // The body writes its own arguments to "args" beside the script, so the test can check the
        // exact command line as well as the answer.
        FakePing tool("echo 'reply time=23ms'\necho \"$@\" > \"$(dirname \"$0\")/args\"\n");
        EXPECT_EQ(net::ping_host("zone.example", tool.options), (net::PingResult{23, true}));
        // The "--" ends the options, so whatever follows can only be read as a host.
        EXPECT_EQ(tool.folder.read("args"), "-c 1 -W 1.5 -- zone.example\n");
    }
    {
        FakePing tool("echo 'no reply'\nexit 1\n");
        EXPECT_EQ(net::ping_host("zone.example", tool.options), (net::PingResult{-1, false}));
    }
    {
        // A successful exit with no time in the output still means reachable. The figure is then
        // not fixed by the output, so only its lower bound of 1 is checked.
        FakePing tool("echo 'fine'\nexit 0\n");
        net::PingResult result = net::ping_host("zone.example", tool.options);
        EXPECT_TRUE(result.reachable);
        EXPECT_GE(result.ping_ms, 1);
    }
    // A tool that cannot be started gives the same answer as no reply. The second check uses the
    // same missing program, which shows that localhost is answered with 0 ms without running it.
    net::PingOptions missing;
    missing.program = "/nonexistent/ping";
    EXPECT_EQ(net::ping_host("zone.example", missing), (net::PingResult{-1, false}));
    EXPECT_EQ(net::ping_host("localhost", missing), (net::PingResult{0, true}));
}

TEST(ZonePing, OneRunPerHostAndRefusedHostsNeverRun) {
    FakePing tool("echo 'time=7ms'\n");
    Json answer = net::ping_zones({{"a.example", 1}, {"a.example", 2}, {"LOCALHOST", 3}, {"127.0.0.1", 4}, {"-c", 5}},
                                  tool.options);
    EXPECT_EQ(answer, Json::parse(R"([["a.example",1,7,true],["a.example",2,7,true],["LOCALHOST",3,7,true],)"
                                  R"(["127.0.0.1",4,0,true],["-c",5,-1,false]])"));
    EXPECT_EQ(tool.runs(), 2u);  // a.example and LOCALHOST
    EXPECT_EQ(net::ping_zones({}, tool.options), Json::array());
}

// Four times as many hosts as the pool: each run notes how many runs are going on beside
// it; never more than the pool.
// The answers keep the zones' order (host "hN" answers N ms).
TEST(ZonePing, ManyHostsAreMeasuredByASmallPoolInTheZonesOrder) {
    // The empty loop leaves the last argument, the host, in $host. Each run puts a marker named
    // after its process id in "running", counts the markers, sleeps so that runs overlap, and
    // removes its marker before it prints. "${host#h}" strips the letter, so h12 prints time=12.
    FakePing tool(
        "d=\"$(dirname \"$0\")\"\n"
        "for host; do :; done\n"
        "mkdir -p \"$d/running\" && : > \"$d/running/$$\"\n"
        "ls \"$d/running\" | wc -l >> \"$d/counts\"\n"
        "sleep 0.02\n"
        "rm \"$d/running/$$\"\n"
        "echo \"time=${host#h}\"\n");
    std::vector<net::ZoneAddress> zones;
    Json expected = Json::array();
    const uint16_t hosts = 4 * net::kPingWorkers;
    // The number n serves as name, port and expected time at once, so an answer put in the wrong
    // row shows up in any column.
    for (uint16_t n = 1; n <= hosts; ++n) {
        zones.push_back({"h" + std::to_string(n), n});
        expected.push_back(Json::array({"h" + std::to_string(n), n, n, true}));
    }
    EXPECT_EQ(net::ping_zones(zones, tool.options), expected);
    EXPECT_EQ(tool.runs(), hosts);
    // A run counts its own marker, hence at least 1. Markers are made after a run starts and
    // removed before it ends, so a count cannot exceed the runs really in progress.
    size_t most = 0;
    std::istringstream counts(tool.folder.read("counts"));
    for (size_t n; counts >> n;) most = std::max(most, n);
    EXPECT_GE(most, 1u);
    EXPECT_LE(most, net::kPingWorkers);
}

// A UDP peer on 127.0.0.1 that answers each datagram with `reply`.
// Binds a peer's UDP socket to a free loopback port, with a short receive time-out so its
// thread can notice the stop flag; answers the port.
uint16_t bind_loopback_peer(int fd, long timeout_us) {
    // The zeroed address leaves port 0, which asks the kernel for a free port; getsockname below
    // reads back the one it chose.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    // The time-out goes into the microseconds field with zero seconds, so it has to stay below
    // 1,000,000; 50000 is 50 ms.
    timeval tv{0, timeout_us};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return ntohs(addr.sin_port);
}

// Answers queries on its own thread. The thread is started in the constructor's body rather than
// its initialiser, because stop and last_query are declared after it and must exist before it
// runs.
struct ProbePeer {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    uint16_t query_port = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    Bytes last_query;

    explicit ProbePeer(Bytes reply) {
        query_port = bind_loopback_peer(fd, 50000);
        thread = std::thread([this, reply] {
            while (!stop) {
                uint8_t buffer[64];
                sockaddr_in from{};
                socklen_t from_length = sizeof from;
                ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
                // A time-out returns -1 and leads back to the check of stop; without it the thread
                // could block for good and the destructor's join would hang.
                if (n <= 0) continue;
                // Stored before the reply is sent, so the query is already recorded when the
                // prober gets its answer.
                last_query.assign(buffer, buffer + n);
                // An empty reply makes a silent peer, which takes the query and sends nothing.
                if (!reply.empty())
                    ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), from_length);
            }
        });
    }
    ~ProbePeer() {
        // The thread sees the flag within one receive time-out, and is joined before the socket it
        // reads from is closed.
        stop = true;
        thread.join();
        ::close(fd);
    }
    // The population query goes to the zone's port + 1, so the zone is named by the port just
    // below the peer's own.
    uint16_t zone_port() const { return uint16_t(query_port - 1); }
};

// The first four reply bytes are a little-endian signed count: {5, 0, 0, 0, 9, 9} gives 5 with the
// extra bytes ignored, and four 0xFF bytes are -1, reported as 0. The other rows fail: a two-byte
// reply, silence, port 65535 with no port after it, and an empty address.
TEST(ZonePopulation, RepliesOfEachShape) {
    ProbePeer five({0x05, 0, 0, 0, 9, 9});
    ProbePeer negative({0xFF, 0xFF, 0xFF, 0xFF});
    ProbePeer short_reply({0x05, 0});
    ProbePeer silent({});
    net::ProbeOptions options;
    // The silent peer uses up the whole limit, so a short one keeps the test quick.
    options.reply_limit = std::chrono::milliseconds(300);
    Json answer = net::probe_zone_population({{"127.0.0.1", five.zone_port()},
                                              {"127.0.0.1", negative.zone_port()},
                                              {"127.0.0.1", short_reply.zone_port()},
                                              {"127.0.0.1", silent.zone_port()},
                                              {"127.0.0.1", 65535},
                                              {"", 1}},
                                             options);
    ASSERT_EQ(answer.size(), 6u);
    EXPECT_EQ(answer[0][0], "127.0.0.1");
    EXPECT_EQ(answer[0][1], five.zone_port());
    EXPECT_EQ(answer[0][2], 5);
    EXPECT_GE(answer[0][3].get<int>(), 0);
    EXPECT_EQ(answer[1][2], 0);
    // Failed probes keep their place in the answer, with -1 for both the count and the time.
    for (size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(answer[i][2], -1) << i;
        EXPECT_EQ(answer[i][3], -1) << i;
    }
    EXPECT_EQ(five.last_query, (Bytes{0x2A, 0, 0, 0}));
    EXPECT_EQ(net::probe_zone_population({}), Json::array());
}

// A peer that holds every query until no new one has come for a while, then answers them
// all: the largest batch it holds is the number of probes waiting at once.
struct BatchingPeer {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    uint16_t query_port = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    // Atomic because the test reads it while the peer's thread is still running.
    std::atomic<size_t> largest_batch{0};

    BatchingPeer() {
        // The 30 ms receive time-out also decides when a batch is complete: no new query within
        // that time means the probers are waiting.
        query_port = bind_loopback_peer(fd, 30000);
        thread = std::thread([this] {
            std::vector<std::pair<sockaddr_in, socklen_t>> held;
            while (!stop) {
                uint8_t buffer[64];
                sockaddr_in from{};
                socklen_t from_length = sizeof from;
                if (::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length) > 0) {
                    held.push_back({from, from_length});
                    continue;
                }
                // Reached when a receive times out. An idle round compares with an empty batch and
                // changes nothing, and only this thread writes the value, so a separate load and
                // store are enough.
                largest_batch = std::max(largest_batch.load(), held.size());
                const uint8_t reply[4] = {7, 0, 0, 0};
                for (auto& [to, to_length] : held)
                    ::sendto(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&to), to_length);
                held.clear();
            }
        });
    }
    ~BatchingPeer() {
        stop = true;
        thread.join();
        ::close(fd);
    }
};

// Sixty entries name the same peer and must still give sixty answers, each with the 7 that the
// peer sends. The peer holds its replies back, so a prober with more than 8 queries waiting at
// once would show as a batch above the limit.
TEST(ZonePopulation, ManyZonesAreProbedByASmallPool) {
    BatchingPeer peer;
    net::ProbeOptions options;
    options.workers = 8;
    std::vector<net::ZoneAddress> zones(60, {"127.0.0.1", uint16_t(peer.query_port - 1)});
    Json answer = net::probe_zone_population(zones, options);
    ASSERT_EQ(answer.size(), zones.size());
    for (const Json& zone : answer) EXPECT_EQ(zone[2], 7) << zone.dump();
    EXPECT_GE(peer.largest_batch.load(), 1u);
    EXPECT_LE(peer.largest_batch.load(), options.workers);
}

}  // namespace
