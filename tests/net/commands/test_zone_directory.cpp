// The zone directory: decoding of its entries and the texts of a failed fetch.

#include <gtest/gtest.h>

#include "net/commands/zone_directory.h"
#include "support/http_stub.h"

using namespace morvask;
using morvask::testing::HttpStub;
using morvask::testing::StubResponse;

namespace {

TEST(ZoneDirectory, AddressesFromLowToHighByte) {
    // The lowest byte is the first octet: 16820416 is 192 + 168 * 256 + 0 * 65536 + 1 * 16777216.
    EXPECT_EQ(net::directory_address_text(16820416), "192.168.0.1");
    EXPECT_EQ(net::directory_address_text(16777343), "127.0.0.1");
    // As 32 bits this is 0xFF00000A, so the octets from the low end are 10, 0, 0 and 255.
    EXPECT_EQ(net::directory_address_text(-16777216 + 10), "10.0.0.255");  // last octet 255: negative
}

TEST(ZoneDirectory, Replies) {
    // An entry may be an object or an array in the order title, description, player count,
    // address, port. The unknown Other key is skipped, and the blank after the closing bracket is
    // allowed.
    auto zones = net::parse_directory_reply(
        R"([{"Title":"A","Description":"","PlayerCount":3,"Address":16820416,"Port":2000,"Other":{"x":1}},)"
        R"(["B","d",-1,16777343,1]] )");
    ASSERT_TRUE(zones) << zones.error();
    ASSERT_EQ(zones->size(), 2u);
    EXPECT_EQ((*zones)[0], (net::DirectoryZone{"A", "", 3, "192.168.0.1", 2000}));
    EXPECT_EQ(json_encode((*zones)[1]).dump(),
              R"({"name":"B","description":"d","player_count":-1,"ip":"127.0.0.1","port":1})");
    EXPECT_TRUE(net::parse_directory_reply("[]")->empty());

    // Each body is paired with a part its error must contain. 70000 exceeds the 65535 of a port,
    // 2.5 is no whole number, and the array is one element short. An empty part asks for a failure
    // with whatever text.
    const std::pair<const char*, const char*> bad[] = {
        {R"([{"Title":"A","Description":"","PlayerCount":3,"Address":1}])", "Port"},
        {R"([{"Title":"A","Description":"","PlayerCount":3,"Address":1,"Port":70000}])", "u16"},
        {R"([{"Title":"A","Description":"","PlayerCount":2.5,"Address":1,"Port":1}])", "i32"},
        {R"([{"Title":"A","Title":"B","Description":"","PlayerCount":2,"Address":1,"Port":1}])", "Title"},
        {R"([["A","",1,1]])", "struct DirectoryZoneRaw with 5 elements"},
        {R"({"Title":"A"})", ""},
        {R"([] [])", ""},
    };
    for (const auto& [body, part] : bad) {
        auto result = net::parse_directory_reply(body);
        ASSERT_FALSE(result) << body;
        EXPECT_NE(result.error().find(part), std::string::npos) << result.error();
    }
}

TEST(ZoneDirectory, FetchTexts) {
    HttpStub stub;
    stub.route("/directory/", StubResponse::json(R"([{"Title":"A","Description":"x","PlayerCount":0,"Address":16820416,"Port":2000}])"));
    stub.route("/broken", StubResponse::text(500, "Internal Server Error", "boom"));
    stub.route("/garbage", StubResponse::json("{"));
    auto zones = net::fetch_directory(stub.url("/directory/"));
    ASSERT_TRUE(zones) << zones.error();
    EXPECT_EQ(zones->at(0).ip, "192.168.0.1");
    // The server's body, boom, is left out of the message, unlike the account login, which quotes
    // it.
    EXPECT_EQ(net::fetch_directory(stub.url("/broken")).error(), "Directory server returned 500 Internal Server Error");
    // This reply arrives with valid headers but cut-off JSON, so it must fail in parsing and not
    // as a connection error.
    EXPECT_TRUE(net::fetch_directory(stub.url("/garbage")).error().starts_with("Failed to parse directory response: "));
    EXPECT_TRUE(net::fetch_directory("nonsense").error().starts_with("Directory server connection failed: "));
}

}  // namespace
