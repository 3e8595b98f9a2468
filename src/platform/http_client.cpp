/*
 * Runs HTTP exchanges through libcurl's function table, one easy handle for each hop of a redirect
 * chain. http_stream checks the address, sets up the handle and performs it; meanwhile curl calls
 * on_header, on_body and on_progress, which share one Exchange and pass the head and body to the
 * caller's handlers. When the transfer ends, http_stream reads that Exchange to choose between
 * failure, another hop and success. http_fetch adds handlers that collect the answer in memory,
 * and the JSON calls parse what it collected. curl_library() must have succeeded before any helper
 * here touches curl().
 */
#include "platform/http_client.h"

#include <algorithm>
#include <memory>

#include "platform/curl_library.h"
#include "platform/url.h"

namespace morvask::platform {

namespace {

// A long, because curl_easy_setopt is variadic and reads numeric options as long.
constexpr long kBufferSize = 128 * 1024;

struct ReasonPhrase {
    int status;
    const char* text;
};

// Codes without a row get the fallback text of http_status_text, so 306 gives "306 <unknown status
// code>".
constexpr ReasonPhrase kReasonPhrases[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
    {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
    {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
    {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
    {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
    {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
    {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"}, {508, "Loop Detected"}, {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// The sizes are compared first, since std::equal with three iterators would otherwise read past
// the end of a shorter b. Only A to Z are folded, whatever the locale.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return lower(x) == lower(y);
           });
}

// Line ends are stripped from the back only. That turns the bare "\r\n" after a head into an empty
// text, which on_header takes as the end of that head.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Only once curl_library() has succeeded.
const CurlLibrary& curl() { return **curl_library(); }

struct UrlDeleter {
    void operator()(CURLU* url) const { curl().url_cleanup(url); }
};

struct EasyDeleter {
    void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};

// Other 3xx codes, such as 300 and 304, are final answers and go to the handlers.
bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// http_stream calls this for the first address and again for each redirect target, so a redirect
// cannot reach an address that the request itself could not have used.
Result<void> check_request_url(const HttpRequest& request, std::string_view url) {
    Result<ParsedUrl> parsed = parse_url(url);
    if (!parsed) return make_error("invalid URL: " + parsed.error());
    if (parsed->scheme == "https") return {};
    if (parsed->scheme == "http") {
        if (request.allow_plain_http) return {};
        if (request.allow_loopback_http && is_loopback_host(parsed->host)) return {};
        return make_error("refused plain http:// address (https:// required): " + std::string(url));
    }
    return make_error("unsupported URL scheme: " + parsed->scheme);
}

// Setting a second URL on a handle that already holds one resolves it against the first: with a
// base path of "/x/y", the location "z" gives "/x/z". An absolute location replaces the base.
Result<std::string> resolve_location(const std::string& base, const std::string& location) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl().url());
    if (!handle) return make_error("out of memory");
    if (curl().url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return make_error("invalid URL");
    if (CURLUcode code = curl().url_set(handle.get(), CURLUPART_URL, location.c_str(), 0); code != CURLUE_OK)
        return make_error(std::string("invalid redirect location: ") + curl().url_strerror(code));
    char* text = nullptr;
    if (curl().url_get(handle.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return make_error("invalid redirect location");
    std::string resolved = text;
    // curl allocated the text, so curl's own free must release it, after the copy has been made.
    curl().free(text);
    return resolved;
}

// An address that does not parse counts as another origin, so a secret body is held back in that
// case too.
bool same_origin_urls(std::string_view a, std::string_view b) {
    Result<ParsedUrl> first = parse_url(a);
    Result<ParsedUrl> second = parse_url(b);
    return first && second && same_origin(*first, *second);
}

// State of one exchange (one hop of a redirect chain), shared with curl's callbacks.
struct Exchange {
    // Both pointers are borrowed from the arguments of http_stream and stay valid for the whole
    // transfer.
    const HttpRequest* request = nullptr;
    const HttpStreamHandlers* handlers = nullptr;
    bool follow_redirects = true;

    HttpResponseHead head;
    bool head_complete = false;  // the final head was handed over
    bool redirecting = false;    // this hop's body is a redirect's, and is dropped
    std::optional<std::string> location;
    // A callback can only tell curl to stop, not why. The reason is left in one of these two, and
    // http_stream prefers it to curl's own message.
    std::optional<std::string> handler_error;
    std::optional<std::string> limit_error;

    Instant started{};
    Instant last_activity{};
    curl_off_t last_received = 0;
    Instant span_started{};  // the current span of the stall rule, and the count at its start
    curl_off_t span_received = 0;

    // Called at every status line, so headers of an interim 1xx head do not leak into the final
    // one. final_url is left alone because http_stream sets it before the transfer starts.
    void reset_head() {  // keeps final_url
        head.status = 0;
        head.content_length.reset();
        head.headers.clear();
        location.reset();
    }
};

// curl hands over one header line at a time. Returning anything but the line's full length makes
// curl abort, so ignored lines still return their size.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    exchange->last_activity = exchange->request->clock->now();
    if (line.rfind("HTTP/", 0) == 0) {
        exchange->reset_head();
        size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            // The three characters after the first space are the code: "HTTP/1.1 404 Not Found"
            // builds 4, then 40, then 404. A line without a space leaves the status at 0.
            std::string_view code = line.substr(space + 1, 3);
            int status = 0;
            for (char c : code) status = c >= '0' && c <= '9' ? status * 10 + (c - '0') : status;
            exchange->head.status = status;
        }
        return line.size();
    }
    std::string_view text = trim(line);
    if (text.empty()) {
        // End of one head: 1xx heads are followed by another.
        int status = exchange->head.status;
        if (status >= 100 && status < 200) return line.size();
        // A redirect status without a Location has nowhere to go and is delivered as a final
        // answer. With one, on_head is not called for this hop.
        if (exchange->follow_redirects && is_redirect(status) && exchange->location) {
            exchange->redirecting = true;
            return line.size();
        }
        exchange->head_complete = true;
        if (exchange->handlers->on_head) {
            Result<void> accepted = exchange->handlers->on_head(exchange->head);
            if (!accepted) {
                exchange->handler_error = accepted.error();
                return 0;
            }
        }
        return line.size();
    }
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return line.size();
    HttpHeader header{std::string(trim(text.substr(0, colon))), std::string(trim(text.substr(colon + 1)))};
    if (equals_ignoring_case(header.name, "Content-Length")) {
        uint64_t length = 0;
        bool valid = !header.value.empty();
        for (char c : header.value) {
            // The bound is tested before multiplying, so length * 10 + 9 still fits in 64 bits. An
            // empty, non-numeric or too large value leaves content_length unset, while the header
            // itself stays in the list.
            if (c < '0' || c > '9' || length > (UINT64_MAX - 9) / 10) {
                valid = false;
                break;
            }
            length = length * 10 + static_cast<uint64_t>(c - '0');
        }
        if (valid) exchange->head.content_length = length;
    } else if (equals_ignoring_case(header.name, "Location")) {
        exchange->location = header.value;
    }
    exchange->head.headers.push_back(std::move(header));
    return line.size();
}

// Like on_header, this must return the full length to keep the transfer going. The body of a
// redirect is therefore read and dropped rather than refused.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    size_t length = size * count;
    exchange->last_activity = exchange->request->clock->now();
    if (exchange->redirecting) return length;
    if (!exchange->head_complete) return length;  // a head that never ended cleanly
    if (exchange->handlers->on_chunk) {
        Result<void> accepted = exchange->handlers->on_chunk(std::string_view(data, length));
        if (!accepted) {
            exchange->handler_error = accepted.error();
            return 0;
        }
    }
    return length;
}

// curl calls this repeatedly, also while no data moves, which is what lets cancellation and the
// time limits act on a silent connection. A non-zero return aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* exchange = static_cast<Exchange*>(user);
    const HttpRequest& request = *exchange->request;
    if (request.cancel && request.cancel->load()) {
        exchange->limit_error = "request cancelled";
        return 1;
    }
    Instant now = request.clock->now();
    // Bytes in both directions are added up, so a long upload counts as activity although nothing
    // has been received yet.
    if (downloaded + uploaded != exchange->last_received) {
        exchange->last_received = downloaded + uploaded;
        exchange->last_activity = now;
    }
    if (request.total_limit.count() > 0 && now - exchange->started >= request.total_limit) {
        exchange->limit_error = "Operation timed out after " + std::to_string(request.total_limit.count()) + " milliseconds";
        return 1;
    }
    if (request.stall_limit.count() > 0 && now - exchange->last_activity >= request.stall_limit) {
        exchange->limit_error =
            "Operation stalled: nothing received for " + std::to_string(request.stall_limit.count()) + " milliseconds";
        return 1;
    }
    // Catches a slow drip that keeps renewing last_activity. With stall_limit 10000 and
    // stall_min_bytes 1000, a count that goes from 4000 to 4600 over a span moved 600 bytes and
    // ends the transfer; at 5500 it moved 1500 and a new span starts from there. A minimum of 1 is
    // already covered by the check above.
    if (request.stall_limit.count() > 0 && request.stall_min_bytes > 1 && now - exchange->span_started >= request.stall_limit) {
        const curl_off_t moved = downloaded + uploaded - exchange->span_received;
        if (moved < static_cast<curl_off_t>(request.stall_min_bytes)) {
            exchange->limit_error = "Operation too slow: fewer than " + std::to_string(request.stall_min_bytes) +
                                    " bytes received in " + std::to_string(request.stall_limit.count()) + " milliseconds";
            return 1;
        }
        exchange->span_started = now;
        exchange->span_received = downloaded + uploaded;
    }
    return 0;
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const HttpHeader& h) { return equals_ignoring_case(h.name, name); });
}

}  // namespace

std::optional<std::string> HttpResponseHead::header(std::string_view name) const {
    for (const HttpHeader& h : headers)
        if (equals_ignoring_case(h.name, name)) return h.value;
    return std::nullopt;
}

std::string http_status_text(int status) {
    for (const ReasonPhrase& phrase : kReasonPhrases)
        if (phrase.status == status) return std::to_string(status) + " " + phrase.text;
    return std::to_string(status) + " <unknown status code>";
}

std::optional<HttpFailure> http_stream(const HttpRequest& request, const HttpStreamHandlers& handlers) {
    // Has to come first: every later curl() dereferences the loaded table without checking it.
    if (Result<const CurlLibrary*> library = curl_library(); !library) return HttpFailure{HttpStage::Setup, library.error()};
    // Redirects may change the address, method and body, so the loop works on copies and the
    // caller's request stays as it was.
    std::string url = request.url;
    std::string method = request.method;
    std::optional<std::string> body = request.body;
    Instant started = request.clock->now();

    // The loop has no condition of its own; it goes on only after a redirect and otherwise leaves
    // by a return.
    for (int hop = 0;; ++hop) {
        if (Result<void> allowed = check_request_url(request, url); !allowed)
            return HttpFailure{HttpStage::Transport, allowed.error()};

        std::unique_ptr<CURL, EasyDeleter> easy(curl().easy_init());
        if (!easy) return HttpFailure{HttpStage::Setup, "could not initialise the HTTP library"};
        CURL* handle = easy.get();

        std::unique_ptr<curl_slist, ListDeleter> header_list;
        auto add_header = [&](const std::string& line) {
            curl_slist* grown = curl().slist_append(header_list.get(), line.c_str());
            // slist_append returns the head of the list, which is the same pointer once the list
            // is not empty. Without the release, reset would free the nodes it is about to own.
            if (grown) {
                (void)header_list.release();
                header_list.reset(grown);
            }
        };
        for (const HttpHeader& h : request.headers) {
            // A line break would end the header early and start another one, and a colon in the
            // name would move the boundary between name and value.
            if (h.name.find_first_of("\r\n:") != std::string::npos || h.value.find_first_of("\r\n") != std::string::npos)
                return HttpFailure{HttpStage::Setup, "invalid header: " + h.name};
            // "Name;" is curl's notation for a header with an empty value; "Name:" would remove
            // the header instead.
            add_header(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
        }
        // A name with a colon and no value tells curl to leave out the header it would add by
        // itself. For Expect this also avoids the wait for a "100 Continue" before a larger body
        // is sent.
        if (!has_header(request.headers, "Accept")) add_header("Accept:");
        if (!has_header(request.headers, "Content-Type")) add_header("Content-Type:");
        add_header("Expect:");

        Exchange exchange;
        exchange.request = &request;
        exchange.handlers = &handlers;
        // With max_redirects at 0 a redirect answer goes to the handlers like any other, instead
        // of failing.
        exchange.follow_redirects = request.max_redirects > 0;
        // The start is that of the whole chain, so hops share the total limit: with 10000 ms, a
        // first hop of 6000 leaves 4000 for the rest. The stall times below begin afresh with each
        // hop.
        exchange.started = started;
        exchange.last_activity = request.clock->now();
        exchange.span_started = exchange.last_activity;
        exchange.head.final_url = url;

        char error_buffer[CURL_ERROR_SIZE] = {};
        curl().easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
        // Keeps curl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        // curl must not follow redirects itself, or they would bypass check_request_url, the
        // origin rule for secret bodies and the hop count.
        curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        curl().easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
        curl().easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
        curl().easy_setopt(handle, CURLOPT_BUFFERSIZE, kBufferSize);
        curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_limit.count()));
        if (request.total_limit.count() > 0)
            curl().easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_limit.count()));
        curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header);
        curl().easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
        curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
        curl().easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
        curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
        curl().easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
        // curl does not call on_progress unless this is switched off.
        curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        // NOBODY makes curl finish after the head; a mere change of the method name would leave it
        // waiting for a body.
        if (method == "HEAD") {
            curl().easy_setopt(handle, CURLOPT_NOBODY, 1L);
        } else if (method != "GET" || body) {
            // Setting POSTFIELDS turns the request into a POST, so a GET with a body also needs
            // its method named here.
            curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (body) {
            // The explicit size lets a body contain zero bytes. curl does not copy the POSTFIELDS
            // data, so body must stay unchanged until the transfer is over.
            curl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            curl().easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
        }

        CURLcode code = curl().easy_perform(handle);
        HttpStage late_stage = exchange.head_complete ? HttpStage::Body : HttpStage::Transport;
        // The order matters: a callback that stops the transfer also makes curl return an error
        // code, whose general text would hide the real reason.
        if (exchange.handler_error) return HttpFailure{HttpStage::Handler, *exchange.handler_error};
        if (exchange.limit_error) return HttpFailure{late_stage, *exchange.limit_error};
        if (code != CURLE_OK) {
            std::string message = error_buffer[0] ? std::string(error_buffer) : curl().easy_strerror(code);
            return HttpFailure{late_stage, message};
        }
        if (exchange.redirecting) {
            // hop counts from 0. With max_redirects 10, the redirect at hop 9 gives 10 and is
            // followed; the one at hop 10 gives 11 and fails.
            if (hop + 1 > request.max_redirects)
                return HttpFailure{HttpStage::Transport, "Maximum (" + std::to_string(request.max_redirects) + ") redirects followed"};
            Result<std::string> next = resolve_location(url, *exchange.location);
            if (!next) return HttpFailure{HttpStage::Transport, next.error()};
            int status = exchange.head.status;
            // A 303 turns into a GET without a body, and so does a 301 or 302 after a POST. A PUT
            // answered with 302, or any request answered with 307 or 308, is repeated with its
            // method and body.
            if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
                method = "GET";
                body.reset();
            }
            // Tested after the body may have been dropped, so a secret POST answered with 303 may
            // still move to another origin.
            if (body && request.body_is_secret && !same_origin_urls(url, *next))
                return HttpFailure{HttpStage::Transport, "refused to send the request body to another origin: " + *next};
            url = *next;
            continue;
        }
        // curl can report success without an ending blank line having been seen. on_head is then
        // called here, so that a successful call has still delivered a head.
        if (!exchange.head_complete) {
            exchange.head_complete = true;
            exchange.head.final_url = url;
            if (handlers.on_head) {
                if (Result<void> accepted = handlers.on_head(exchange.head); !accepted)
                    return HttpFailure{HttpStage::Handler, accepted.error()};
            }
        }
        return std::nullopt;
    }
}

// On failure the response keeps whatever had arrived by then, so callers must look at the result
// before they use it.
std::optional<HttpFailure> http_fetch(const HttpRequest& request, HttpResponse& response, size_t max_body_bytes) {
    response = {};
    bool too_long = false;
    HttpStreamHandlers handlers;
    handlers.on_head = [&](const HttpResponseHead& head) -> Result<void> {
        response.head = head;
        response.head.final_url = head.final_url.empty() ? request.url : head.final_url;
        return {};
    };
    handlers.on_chunk = [&](std::string_view chunk) -> Result<void> {
        // Checked before appending, so the collected body stays within the cap: with a cap of 10
        // and 8 bytes held, a piece of 2 is taken and a piece of 3 refused.
        if (response.body.size() + chunk.size() > max_body_bytes) {
            too_long = true;
            return make_error("response body is larger than " + std::to_string(max_body_bytes) + " bytes");
        }
        response.body.append(chunk);
        return {};
    };
    std::optional<HttpFailure> failure = http_stream(request, handlers);
    // The refusal came from a handler, so http_stream reports it as Handler; to the caller of
    // http_fetch it is a body failure.
    if (failure && too_long) failure->stage = HttpStage::Body;
    return failure;
}

namespace {

// Head and body are moved over before any check, so an error answer or text that fails to parse
// can still be inspected.
std::optional<HttpFailure> fetch_json(const HttpRequest& request, HttpJsonResponse& response) {
    HttpResponse raw;
    std::optional<HttpFailure> failure = http_fetch(request, raw);
    response.head = std::move(raw.head);
    response.body = std::move(raw.body);
    response.json = nullptr;
    if (failure) return failure;
    // An answer such as 404 is not a failure here: nothing is returned and json stays null, so
    // callers must test the status.
    if (!response.head.is_success()) return std::nullopt;
    Result<Json> parsed = parse_json_strict(response.body);
    if (!parsed) return HttpFailure{HttpStage::Decode, parsed.error()};
    response.json = std::move(*parsed);
    return std::nullopt;
}

}  // namespace

// The request is taken by value, which lets the method and body be overwritten without touching
// the caller's copy.
std::optional<HttpFailure> http_get_json(HttpRequest request, HttpJsonResponse& response) {
    request.method = "GET";
    request.body.reset();
    return fetch_json(request, response);
}

std::optional<HttpFailure> http_post_json(HttpRequest request, const Json& json, HttpJsonResponse& response) {
    request.method = "POST";
    request.body = json.dump();
    // A Content-Type given by the caller wins, in whatever case it is written, and no second one
    // is added.
    if (!has_header(request.headers, "Content-Type")) request.headers.push_back({"Content-Type", "application/json"});
    return fetch_json(request, response);
}

}  // namespace morvask::platform
