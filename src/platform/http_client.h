#pragma once
// One small HTTP client over libcurl for every outside service: HTTPS verified, the
// application's User-Agent, connect, total and stall time limits on an injectable clock,
// redirects followed only to addresses the same rule allows, bodies streamed to a handler
// or collected up to a cap, and cancellation from another thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "platform/endpoints.h"

namespace morvask::platform {

inline constexpr const char* kUserAgent = "Morvask-ZPK-Studio";

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Sent as given. curl's own Accept and Content-Type are never added.
    std::vector<HttpHeader> headers;
    std::optional<std::string> body;
    // The body carries a secret (a password digest): a redirect that would send it again to
    // another origin (scheme, host and port) fails instead of being followed.
    bool body_is_secret = false;
    std::string user_agent = kUserAgent;

    std::chrono::milliseconds connect_limit{std::chrono::seconds(30)};
    // Zero: none. The whole exchange, head and body.
    std::chrono::milliseconds total_limit{0};
    // Zero: none. Ends a transfer that received nothing for this long, or fewer than
    // `stall_min_bytes` in a span of this long (a drip of a few bytes keeps none alive).
    std::chrono::milliseconds stall_limit{std::chrono::seconds(120)};
    uint64_t stall_min_bytes = 1;
    int max_redirects = 10;

    // Which plain-HTTP addresses the request and its redirects may use; https:// always.
    // Loopback hosts: allowed for the endpoint table's addresses (set by the caller) and,
    // under the test-only setting, for every address. Anywhere: the legacy HTTP services.
    bool allow_loopback_http = loopback_http_allowed();
    bool allow_plain_http = false;

    // Set from another thread to stop the transfer ("request cancelled").
    const std::atomic<bool>* cancel = nullptr;
    Clock* clock = &system_clock();
};

struct HttpResponseHead {
    int status = 0;
    std::optional<uint64_t> content_length;
    std::vector<HttpHeader> headers;  // names as received
    std::string final_url;            // after redirects

    bool is_success() const { return status >= 200 && status <= 299; }
    // The first header of this name (compared without regard to ASCII case).
    std::optional<std::string> header(std::string_view name) const;
};

// "404 Not Found"; a code without a standard phrase gives "599 <unknown status code>".
std::string http_status_text(int status);

enum class HttpStage {
    Setup,      // the client could not be built
    Transport,  // refused address, or no response head arrived (name, connection, TLS, time limit)
    Body,       // the head arrived but the body could not be read to its end
    Handler,    // a handler refused (its own text)
    Decode,     // the body is not the JSON that was asked for
};

struct HttpFailure {
    HttpStage stage;
    std::string message;
};

struct HttpStreamHandlers {
    // After the final head (redirects already followed), before any body byte. An error
    // stops the transfer. Optional.
    std::function<Result<void>(const HttpResponseHead&)> on_head;
    // Each piece of the body in order, as it arrives. An error stops the transfer.
    std::function<Result<void>(std::string_view chunk)> on_chunk;
};

// Sends the request and streams the answer of any status to the handlers.
// Nothing on success.
std::optional<HttpFailure> http_stream(const HttpRequest& request, const HttpStreamHandlers& handlers);

struct HttpResponse {
    HttpResponseHead head;
    std::string body;
};

// The whole answer in memory; a body longer than `max_body_bytes` is a Body failure.
std::optional<HttpFailure> http_fetch(const HttpRequest& request, HttpResponse& response,
                                      size_t max_body_bytes = 64 * 1024 * 1024);

struct HttpJsonResponse {
    HttpResponseHead head;
    std::string body;
    // Parsed strictly when the status is a success; null otherwise.
    Json json;
};

// GET `url` and parse a successful answer as JSON (Decode failure with the parser's text).
std::optional<HttpFailure> http_get_json(HttpRequest request, HttpJsonResponse& response);

// POST `json` (as application/json) and parse a successful answer as JSON.
std::optional<HttpFailure> http_post_json(HttpRequest request, const Json& json, HttpJsonResponse& response);

}  // namespace morvask::platform
