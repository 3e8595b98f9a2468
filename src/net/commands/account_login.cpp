/*
 * Logs a user in by posting JSON credentials and turning the HTTP answer into either a response
 * record or one error text. account_login digests the password unless that is already done, builds
 * the body, fetches, and sorts failures by stage and then by status before it parses anything.
 * Parsing is strict JSON first, then decode_response, which throws on a bad shape;
 * parse_account_login_response converts that exception into a Result. No state is kept between
 * calls.
 */
#include "net/commands/account_login.h"

#include <array>
#include <chrono>

#include "base/crypto_library.h"
#include "base/log.h"
#include "formats/utf8_text.h"
#include "net/commands/text_lines.h"
#include "platform/http_client.h"

namespace morvask::net {

namespace {

constexpr const char* kTag = "[AccountLogin] ";
// Serves as both the connect limit and the total limit, so a slow connect can use up the whole
// budget.
constexpr auto kLoginTimeLimit = std::chrono::seconds(10);

struct FieldKeys {
    const char* snake;
    const char* pascal;
};
// The order is a contract: the index selects the member in fill_field, the position in an array
// reply, and the required entries 0 and 2 in decode_response. Change them together.
constexpr std::array<FieldKeys, 6> kFields{{{"username", "Username"},
                                            {"email", "Email"},
                                            {"ticket_id", "TicketId"},
                                            {"date_created", "DateCreated"},
                                            {"last_accessed", "LastAccessed"},
                                            {"permission", "Permission"}}};

std::string body_text(const std::string& body) {
    return formats::utf8_lossy(ByteView(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// T is deduced from the member, so the same call decodes a plain string, an optional string or an
// optional integer.
template <class T>
void assign_field(T& target, const Json& value) {
    target = json_decode<T>(value);
}

void fill_field(AccountLoginResponse& r, size_t index, const Json& value) {
    switch (index) {
        case 0: return assign_field(r.username, value);
        case 1: return assign_field(r.email, value);
        case 2: return assign_field(r.ticket_id, value);
        case 3: return assign_field(r.date_created, value);
        case 4: return assign_field(r.last_accessed, value);
        // Index 5; callers keep the index below the size of kFields, so nothing else arrives here.
        default: return assign_field(r.permission, value);
    }
}

AccountLoginResponse decode_response(const Json& value) {
    AccountLoginResponse r;
    if (value.is_array()) {
        // An array carries no names, so its length must match exactly; the check also keeps
        // value[i] in range below.
        if (value.size() != kFields.size())
            throw JsonDecodeError("invalid length " + std::to_string(value.size()) +
                                  ", expected struct AccountLoginResponse with 6 elements");
        for (size_t i = 0; i < kFields.size(); ++i) fill_field(r, i, value[i]);
        return r;
    }
    if (!value.is_object()) throw JsonDecodeError("invalid type: " + describe_json(value) + ", expected struct AccountLoginResponse");
    std::array<bool, 6> seen{};
    for (auto it = value.begin(); it != value.end(); ++it) {
        for (size_t i = 0; i < kFields.size(); ++i) {
            // Either spelling marks the same slot, so a reply with both "username" and "Username"
            // is a duplicate. Keys that match no entry are ignored.
            if (it.key() != kFields[i].snake && it.key() != kFields[i].pascal) continue;
            if (seen[i]) throw JsonDecodeError(std::string("duplicate field `") + kFields[i].snake + "`");
            seen[i] = true;
            fill_field(r, i, it.value());
        }
    }
    // The other four members are optional and stay empty when their key is absent.
    if (!seen[0]) throw JsonDecodeError("missing field `username`");
    if (!seen[2]) throw JsonDecodeError("missing field `ticket_id`");
    return r;
}

}  // namespace

std::string md5_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto().Digest(bytes.data(), bytes.size(), digest, &length, crypto().md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first with leading zeros kept, so byte 0x0a becomes "0a" and a 16-byte
        // digest gives 32 characters.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

Result<AccountLoginResponse> parse_account_login_response(std::string_view body) {
    Result<Json> json = parse_json_strict(body);
    if (!json) return make_error(json.error());
    try {
        return decode_response(*json);
    } catch (const JsonDecodeError& e) {
        return make_error(e.what());
    }
}

Json account_login_response_to_json(const AccountLoginResponse& r) {
    Json out = Json::object();
    // Uses the snake_case spellings, which parse_account_login_response accepts back.
    out["username"] = r.username;
    out["email"] = json_encode(r.email);
    out["ticket_id"] = r.ticket_id;
    out["date_created"] = json_encode(r.date_created);
    out["last_accessed"] = json_encode(r.last_accessed);
    out["permission"] = json_encode(r.permission);
    return out;
}

std::string account_login_body(std::string_view username, std::string_view password_hash) {
    Json body = Json::object();
    body["PasswordHash"] = std::string(password_hash);
    body["Username"] = std::string(username);
    // An indent of -1 gives compact output. The replace handler substitutes invalid UTF-8 in the
    // user name, where the default handler would throw.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<AccountLoginResponse> account_login(const AccountLoginRequest& request) {
    // With is_hashed set the password field already holds the digest and goes out unchanged;
    // hashing it again would send a different value.
    std::string digest = request.is_hashed ? request.password : md5_hex(request.password);
    platform::HttpRequest http;
    http.method = "POST";
    http.url = request.account_url;
    http.headers.push_back({"Content-Type", "application/json"});
    http.body = account_login_body(request.username, digest);
    http.body_is_secret = true;
    http.total_limit = kLoginTimeLimit;
    http.connect_limit = kLoginTimeLimit;
    // The legacy account service speaks plain HTTP on its own host.
    http.allow_plain_http = true;
    http.clock = request.clock;

    log_line(kTag, "POST " + request.account_url + " user=" + request.username);
    platform::HttpResponse response;
    std::optional<platform::HttpFailure> failure = platform::http_fetch(http, response);
    // A failure in the Body stage is held back, because the status has arrived by then and says
    // more: a 404 whose body broke off still answers "Invalid username or password".
    if (failure && failure->stage != platform::HttpStage::Body) {
        if (failure->stage == platform::HttpStage::Setup) return make_error("HTTP client error: " + failure->message);
        return make_error("Account server connection failed: " + failure->message);
    }
    std::string status = platform::http_status_text(response.head.status);
    log_line(kTag, "Response status: " + status);

    if (!response.head.is_success()) {
        std::string detail;
        // Detail is added only from a body that arrived whole, so a broken one is not quoted as
        // the service's message.
        if (!failure && !response.body.empty())
            detail = " (" + std::string(trim_white_space(body_text(response.body))) + ")";
        if (response.head.status == 400) return make_error("Malformed login data" + detail);
        if (response.head.status == 404) return make_error("Invalid username or password" + detail);
        return make_error("Account server error (" + status + ")" + detail);
    }
    // Reached with a success status only, so here the broken body itself is the error.
    if (failure) return make_error("Failed to read response: " + failure->message);
    std::string text = body_text(response.body);
    Result<AccountLoginResponse> parsed = parse_account_login_response(text);
    if (!parsed) return make_error("Failed to parse response: " + parsed.error() + " (body: " + text + ")");
    return parsed;
}

}  // namespace morvask::net
