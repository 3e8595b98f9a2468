// The bridge commands through the command table: state injection, the raw body of
// udp_send, the raw answer of udp_poll and the JSON of the others.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "net/udp_bridge/udp_bridge.h"
#include "peers.h"
#include "shell/dispatcher.h"

using namespace morvask;
using namespace udp_test;

namespace {

// Members are initialised before the constructor body runs, so the table can be filled and the
// bridge handed to the core there. GoogleTest builds a new fixture for each test, so no bridge
// state carries over.
class UdpCommands : public ::testing::Test {
protected:
    UdpCommands() {
        app::add_udp_commands(table_);
        core_->states.manage(bridge_);
    }
    // Closes what a test left open, for instance when a failed ASSERT returned early.
    ~UdpCommands() override { (void)net::udp_close_all(*bridge_); }

    shell::Answer call(const std::string& name, shell::RequestBody body) {
        shell::Answer answer;
        // The responder writes to the local answer by reference, and that local is returned right
        // after invoke_handler. The handler therefore has to answer during the call, not later
        // from another thread.
        shell::Request request{name, std::move(body), shell::WindowRef{"main", shell::AppHandle(core_)},
                               std::make_shared<shell::Responder>([&](shell::Answer a) { answer = std::move(a); })};
        EXPECT_TRUE(shell::invoke_handler(table_, request));
        return answer;
    }
    shell::Answer call(const std::string& name, const Json& args) { return call(name, shell::RequestBody::json(args.dump())); }
    static Json value(const shell::Answer& answer) { return Json::parse(answer.json); }

    shell::CommandTable table_;
    std::shared_ptr<shell::AppCore> core_ = std::make_shared<shell::AppCore>();
    std::shared_ptr<net::UdpBridgeState> bridge_ = net::new_udp_bridge_state();
};

TEST_F(UdpCommands, RoundTripThroughTheTable) {
    EchoPeer peer;
    auto opened = call("udp_open", Json{{"serverAddr", peer.address()}, {"bindAddr", nullptr}});
    ASSERT_EQ(opened.kind, shell::AnswerKind::json) << opened.json;
    const uint32_t id = value(opened).get<uint32_t>();

    // Little-endian id, then the payload length, then the payload: 4 + 4 + 3 = 11 bytes.
    ByteWriter body;
    body.u32_le(id);
    body.u32_le(3);
    body.append(Bytes{4, 5, 6});
    auto sent = call("udp_send", shell::RequestBody::raw(body.take()));
    ASSERT_EQ(sent.kind, shell::AnswerKind::json);
    EXPECT_EQ(sent.json, "null");

    shell::Answer polled;
    // The echo takes time to arrive, so empty polls are repeated about 1 ms apart, up to 5000
    // times. An answer of another kind ends the loop at once and is reported by the ASSERT below.
    for (int i = 0; i < 5000; ++i) {
        polled = call("udp_poll", Json::object());
        if (polled.kind != shell::AnswerKind::bytes || !polled.bytes.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(polled.kind, shell::AnswerKind::bytes);
    // 17 bytes stand before the payload, so the three echoed bytes make 20.
    ASSERT_EQ(polled.bytes.size(), 20u);
    EXPECT_EQ(Bytes(polled.bytes.begin() + 17, polled.bytes.end()), (Bytes{4, 5, 6}));

    auto keepalive = call("udp_keepalive", Json{{"id", id}, {"data", {1, 2}}, {"intervalMs", 1500.5}});
    EXPECT_EQ(keepalive.json, "null");
    EXPECT_EQ(value(call("udp_stats", Json::object())), Json::parse("[[" + std::to_string(id) + ",0,0,false]]"));
    // Closing an unknown id is answered with null, not an error.
    EXPECT_EQ(call("udp_close", Json{{"id", 99999}}).json, "null");
    // The count of 1 also shows that closing 99999 left the real bridge open; the second call
    // finds none.
    EXPECT_EQ(value(call("udp_close_all", Json::object())), 1);
    EXPECT_EQ(value(call("udp_close_all", Json::object())), 0);
}

TEST_F(UdpCommands, BodiesOfTheWrongKindAndEmptyPolls) {
    auto json_send = call("udp_send", Json{{"frames", Json::array()}});
    ASSERT_EQ(json_send.kind, shell::AnswerKind::error);
    EXPECT_EQ(value(json_send), "udp_send expects a raw body");

    // An empty id list and a null one are both valid, while a negative id is an error.
    auto empty_ids = call("udp_poll", Json{{"ids", Json::array()}});
    ASSERT_EQ(empty_ids.kind, shell::AnswerKind::bytes);
    EXPECT_TRUE(empty_ids.bytes.empty());
    EXPECT_EQ(call("udp_poll", Json{{"ids", nullptr}}).kind, shell::AnswerKind::bytes);
    EXPECT_EQ(call("udp_poll", Json{{"ids", {-1}}}).kind, shell::AnswerKind::error);
    EXPECT_EQ(call("udp_open", Json{{"bindAddr", "127.0.0.1"}}).kind, shell::AnswerKind::error);

    auto raw_open = call("udp_open", shell::RequestBody::raw(Bytes{1, 2}));
    EXPECT_EQ(raw_open.kind, shell::AnswerKind::error);
}

}  // namespace
