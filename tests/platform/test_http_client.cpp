/*
 * Drives the HTTP client against a stub server on the loopback address and compares what the
 * client returns with what the stub received. A call yields an empty failure when an answer came
 * through, whatever its status code; otherwise the failure carries a message and the stage that
 * broke: transport, body, handler or decoding. http_fetch collects the body into a response, while
 * http_stream passes the head and the pieces to handlers that can end the transfer. Time limits
 * are tested with injected clocks, so long limits pass without a real wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "base/clock.h"
#include "platform/http_client.h"
#include "support/http_stub.h"

using namespace morvask;
using namespace morvask::platform;
using morvask::testing::HttpStub;
using morvask::testing::StubRequest;
using morvask::testing::StubResponse;

namespace {

// The stub speaks plain http, which the client refuses unless the request allows it for loopback
// hosts.
HttpRequest local_get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.allow_loopback_http = true;
    return request;
}

// The i / 7 term keeps the data from repeating every 256 bytes: byte 0 is 0, while byte 256 is 36,
// since 256 * 131 leaves nothing in the low eight bits and 256 / 7 is 36. Lost or swapped pieces
// therefore show up in a comparison.
std::string pattern_bytes(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return data;
}

}  // namespace

TEST(HttpClient, StatusTextsUseTheStandardReasonPhrases) {
    EXPECT_EQ(http_status_text(404), "404 Not Found");
    EXPECT_EQ(http_status_text(403), "403 Forbidden");
    EXPECT_EQ(http_status_text(409), "409 Conflict");
    EXPECT_EQ(http_status_text(200), "200 OK");
    // A code without a known reason phrase still gives a text, with a placeholder after the
    // number.
    EXPECT_EQ(http_status_text(599), "599 <unknown status code>");
}

TEST(HttpClient, GetSendsOnlyTheUserAgentAndReturnsTheAnswer) {
    HttpStub stub;
    stub.route("/repos/x", StubResponse::text(404, "Nope", "missing"));
    HttpResponse response;
    auto failure = http_fetch(local_get(stub.url("/repos/x?a=1")), response);
    // A 404 is a complete answer and so no failure; callers have to look at the status themselves.
    ASSERT_FALSE(failure) << failure->message;
    EXPECT_EQ(response.head.status, 404);
    EXPECT_FALSE(response.head.is_success());
    EXPECT_EQ(response.body, "missing");
    EXPECT_EQ(response.head.content_length, 7u);
    auto requests = stub.requests();
    // Stops the test here if the count is off, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/repos/x?a=1");
    EXPECT_EQ(requests[0].header("User-Agent"), "Morvask-ZPK-Studio");
    EXPECT_FALSE(requests[0].header("Accept"));
    EXPECT_FALSE(requests[0].header("Authorization"));
}

TEST(HttpClient, StreamsChunkedAndLengthDelimitedBodiesInOrder) {
    HttpStub stub;
    const std::string data = pattern_bytes(700'000);
    StubResponse chunked;
    chunked.body = data;
    chunked.framing = StubResponse::Framing::Chunked;
    // 700,000 bytes in chunks of 40,000 make 17 full chunks and a last one of 20,000.
    chunked.chunk_size = 40'000;
    stub.route("/chunked", chunked);
    StubResponse closing;
    closing.body = data;
    // Here the end of the body is marked by the closed connection, so the client cannot know the
    // length beforehand.
    closing.framing = StubResponse::Framing::Close;
    stub.route("/close", closing);
    stub.route("/length", StubResponse::text(200, "OK", data));

    for (const char* path : {"/chunked", "/close", "/length"}) {
        std::optional<uint64_t> length;
        std::string received;
        int heads = 0;
        HttpStreamHandlers handlers;
        handlers.on_head = [&](const HttpResponseHead& head) -> Result<void> {
            ++heads;
            length = head.content_length;
            // The head has to be reported before the first piece of the body; a caller may need
            // the status or length to prepare its target.
            EXPECT_TRUE(received.empty());
            return {};
        };
        handlers.on_chunk = [&](std::string_view chunk) -> Result<void> {
            received.append(chunk);
            return {};
        };
        auto failure = http_stream(local_get(stub.url(path)), handlers);
        ASSERT_FALSE(failure) << path << ": " << failure->message;
        EXPECT_EQ(heads, 1) << path;
        EXPECT_EQ(received, data) << path;
        // Of the three framings only /length announces a size; for the other two the optional
        // stays empty.
        EXPECT_EQ(length.has_value(), std::string(path) == "/length") << path;
    }
}

// An error returned by a handler ends the transfer, and its text reaches the caller unchanged
// under the Handler stage. This lets a caller tell its own refusal from a network fault.
TEST(HttpClient, HandlersStopTheTransferWithTheirOwnText) {
    HttpStub stub;
    stub.route("/big", StubResponse::text(200, "OK", pattern_bytes(2'000'000)));

    int chunks = 0;
    HttpStreamHandlers refuse_head;
    refuse_head.on_head = [](const HttpResponseHead&) -> Result<void> { return make_error("not wanted"); };
    refuse_head.on_chunk = [&](std::string_view) -> Result<void> {
        ++chunks;
        return {};
    };
    auto failure = http_stream(local_get(stub.url("/big")), refuse_head);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Handler);
    EXPECT_EQ(failure->message, "not wanted");
    // Refusing the head means that no piece of the body is delivered afterwards.
    EXPECT_EQ(chunks, 0);

    // No on_head is set here, so a caller may leave that handler out.
    HttpStreamHandlers refuse_chunk;
    refuse_chunk.on_chunk = [](std::string_view) -> Result<void> { return make_error("disk full"); };
    failure = http_stream(local_get(stub.url("/big")), refuse_chunk);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Handler);
    EXPECT_EQ(failure->message, "disk full");

    HttpResponse response;
    // The third argument caps the collected body. With 2,000,000 bytes against a cap of 1000 the
    // client itself gives up, hence the Body stage and not Handler.
    failure = http_fetch(local_get(stub.url("/big")), response, 1000);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Body);
}

TEST(HttpClient, TransportFailuresComeBeforeAnyHead) {
    HttpStub stub;
    // The port is read while the stub still runs; after the stop nothing of the test listens there
    // and the connection fails.
    uint16_t closed_port = stub.port();
    stub.stop();
    HttpResponse response;
    auto failure = http_fetch(local_get("http://127.0.0.1:" + std::to_string(closed_port) + "/"), response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Transport);
    EXPECT_FALSE(failure->message.empty());
}

TEST(HttpClient, PlainHttpIsRefusedBeforeAnyConnection) {
    HttpStub stub;
    stub.route("/", StubResponse::text(200, "OK", "x"));
    HttpRequest request = local_get(stub.url("/"));
    // The route exists and would answer, so the zero request count below shows that the refusal
    // came before the request was sent.
    request.allow_loopback_http = false;
    HttpResponse response;
    auto failure = http_fetch(request, response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Transport);
    EXPECT_NE(failure->message.find("https://"), std::string::npos);
    EXPECT_EQ(stub.request_count(), 0u);
}

TEST(HttpClient, RedirectsAreFollowedOnlyWhereTheRuleAllows) {
    HttpStub stub;
    stub.route("/a", StubResponse::redirect(302, "/b"));
    stub.route("/b", StubResponse::text(200, "OK", "final"));
    stub.route("/out", StubResponse::redirect(301, "http://example.org/x"));
    stub.route("/loop", StubResponse::redirect(307, "/loop"));

    HttpResponse response;
    auto failure = http_fetch(local_get(stub.url("/a")), response);
    ASSERT_FALSE(failure) << failure->message;
    EXPECT_EQ(response.body, "final");
    // The relative target /b is resolved against the first URL, and the final address is kept for
    // the caller.
    EXPECT_EQ(response.head.final_url, stub.url("/b"));

    failure = http_fetch(local_get(stub.url("/out")), response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Transport);
    EXPECT_NE(failure->message.find("example.org"), std::string::npos);

    HttpRequest looping = local_get(stub.url("/loop"));
    // The limit counts redirects, not requests: the first request plus three followed redirects
    // reach the stub four times before the client gives up.
    looping.max_redirects = 3;
    failure = http_fetch(looping, response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Maximum (3) redirects followed");
    // Two requests for /a and /b, one for /out and four for /loop make seven; example.org adds
    // none.
    EXPECT_EQ(stub.request_count(), 2u + 1u + 4u);
}

TEST(HttpClient, JsonHelpersSendAndParse) {
    HttpStub stub;
    // The request body is pasted in without quotes, so it must be JSON itself: {"a":1} comes back
    // as {"method":"POST","body":{"a":1}}.
    stub.route("/echo", [](const StubRequest& request) {
        return StubResponse::json(R"({"method":")" + request.method + R"(","body":)" + request.body + "}");
    });
    stub.route("/bad", StubResponse::json("{not json"));
    stub.route("/gone", StubResponse::text(410, "Gone", "{not json either"));

    HttpJsonResponse response;
    auto failure = http_post_json(local_get(stub.url("/echo")), Json{{"a", 1}}, response);
    ASSERT_FALSE(failure) << failure->message;
    EXPECT_EQ(response.json["method"], "POST");
    EXPECT_EQ(response.json["body"]["a"], 1);
    EXPECT_EQ(stub.requests().back().header("Content-Type"), "application/json");

    failure = http_get_json(local_get(stub.url("/bad")), response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Decode);

    // With an error status an unreadable body is no decode failure: the caller gets the status and
    // a null JSON value. The response object is reused from above, so null also shows that nothing
    // earlier is left in it.
    failure = http_get_json(local_get(stub.url("/gone")), response);
    ASSERT_FALSE(failure);
    EXPECT_EQ(response.head.status, 410);
    EXPECT_TRUE(response.json.is_null());
}

TEST(HttpClient, OtherMethodsCarryTheirHeadersAndBodyUnchanged) {
    HttpStub stub;
    stub.route("/rest", StubResponse::text(409, "Conflict", "dup"));
    HttpRequest request = local_get(stub.url("/rest"));
    request.method = "PATCH";
    request.headers = {{"apikey", "k"}, {"Prefer", "return=minimal"}};
    request.body = "{\"x\":1}";
    HttpResponse response;
    auto failure = http_fetch(request, response);
    ASSERT_FALSE(failure) << failure->message;
    EXPECT_EQ(response.head.status, 409);
    auto sent = stub.requests().back();
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.body, "{\"x\":1}");
    EXPECT_EQ(sent.header("apikey"), "k");
    // A body given to http_fetch gets no Content-Type of its own; http_post_json is the one that
    // adds it.
    EXPECT_FALSE(sent.header("Content-Type"));
}

TEST(HttpClient, TimeLimitsRunOnTheInjectedClock) {
    HttpStub stub;
    StubResponse silent;
    silent.stall_before_head = true;
    stub.route("/silent", silent);
    StubResponse stalls;
    stalls.body = "never sent";
    stalls.stall_after_head = true;
    stub.route("/stall", stalls);

    SteppingClock clock;
    HttpRequest request = local_get(stub.url("/silent"));
    request.clock = &clock;
    // The stepping clock moves one second per read, so five seconds pass after a few reads while
    // the stub stays silent. No head has arrived, which makes this a Transport failure.
    request.total_limit = std::chrono::seconds(5);
    HttpResponse response;
    auto failure = http_fetch(request, response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Transport);
    EXPECT_NE(failure->message.find("timed out"), std::string::npos) << failure->message;

    // Time moves only once the head is in, so the stall is measured on the body alone.
    struct AfterHeadClock final : Clock {
        // Atomic, because the flag is set in the handler and read by now(), with no assumption
        // about the thread that does either.
        std::atomic<bool> moving{false};
        SteppingClock steps;
        // Time stands at zero until the head is in; from then on each read steps forward.
        Instant now() const override { return moving ? steps.now() : Instant(std::chrono::seconds(0)); }
        void sleep_for(std::chrono::nanoseconds) override {}
    } stall_clock;
    request = local_get(stub.url("/stall"));
    request.clock = &stall_clock;
    request.stall_limit = std::chrono::seconds(5);
    HttpStreamHandlers handlers;
    handlers.on_head = [&](const HttpResponseHead&) -> Result<void> {
        // Starts the clock at the moment the head arrives. The limit then runs out while the body
        // is awaited, which gives the Body stage.
        stall_clock.moving = true;
        return {};
    };
    failure = http_stream(request, handlers);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Body);
    EXPECT_NE(failure->message.find("stalled"), std::string::npos) << failure->message;
}

TEST(HttpClient, ADripOfAFewBytesIsAStallAndTheTotalLimitEndsASlowTransfer) {
    // Every read of the clock is a second, and the client reads it a few times per piece
    // received: a byte a piece is a drip, 4096 bytes a piece passes the stall rule.
    SteppingClock clock;
    HttpStub stub;
    StubResponse drip;
    drip.body = std::string(1 << 20, 'd');
    // At one byte a piece, a window of 100 clock reads brings in fewer than 100 bytes, far below
    // the 1024 asked for.
    drip.chunk_size = 1;
    drip.chunk_pause = std::chrono::milliseconds(2);
    stub.route("/drip", drip);
    StubResponse slow = drip;
    // 24 MiB in pieces of 128 KiB are 192 pieces, and two clock reads for each give 384, above the
    // 300 seconds allowed in total. The transfer thus cannot finish before the limit even if the
    // pieces are merged on the way.
    slow.body = std::string(24 << 20, 's');  // at least 384 clock reads even in pieces of 128 KiB
    slow.chunk_size = 4096;
    stub.route("/slow", slow);

    HttpRequest request = local_get(stub.url("/drip"));
    request.clock = &clock;
    request.stall_limit = std::chrono::seconds(100);
    request.stall_min_bytes = 1024;
    HttpResponse response;
    auto failure = http_fetch(request, response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Body);
    EXPECT_EQ(failure->message, "Operation too slow: fewer than 1024 bytes received in 100000 milliseconds");

    request = local_get(stub.url("/slow"));
    // The same clock runs on from the first request, so the limits have to count from the start of
    // this one.
    request.clock = &clock;
    request.stall_limit = std::chrono::seconds(100);
    request.stall_min_bytes = 1024;
    request.total_limit = std::chrono::seconds(300);
    failure = http_fetch(request, response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, HttpStage::Body);
    EXPECT_EQ(failure->message, "Operation timed out after 300000 milliseconds");
    // The part of the body received before the failure stays in the response. More than one piece
    // of 4096 bytes shows that data was flowing.
    EXPECT_GT(response.body.size(), 4096u) << "the slow body passed the stall rule until the total limit";
}

TEST(HttpClient, CancellationStopsTheRequest) {
    HttpStub stub;
    StubResponse silent;
    silent.stall_before_head = true;
    stub.route("/silent", silent);
    // The flag is set before the request starts and the route never answers, so cancellation alone
    // can end the call. The request holds a pointer to the flag, which must outlive it.
    std::atomic<bool> cancel{true};
    HttpRequest request = local_get(stub.url("/silent"));
    request.cancel = &cancel;
    HttpResponse response;
    auto failure = http_fetch(request, response);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "request cancelled");
}
