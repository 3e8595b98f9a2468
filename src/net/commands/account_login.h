#pragma once
// Account login at the account service over HTTP(S): the password digest the service
// requires, the JSON credentials, the status texts and the reply record. Neither the
// password nor its digest is ever written to a diagnostic line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::net {

// The lower-case hexadecimal MD5 digest of the bytes (32 characters), as the account
// service and the legacy settings file expect it.
std::string md5_hex(std::string_view bytes);

struct AccountLoginResponse {
    std::string username;
    std::optional<std::string> email;
    std::string ticket_id;
    std::optional<std::string> date_created;
    std::optional<std::string> last_accessed;
    std::optional<int32_t> permission;
    bool operator==(const AccountLoginResponse&) const = default;
};

// Reads the reply: each field under its snake_case or PascalCase key, or an array of the
// six values. Errors: the reader's text ("missing field `ticket_id`", "duplicate field
// `username`", a type mismatch).
Result<AccountLoginResponse> parse_account_login_response(std::string_view body);
Json account_login_response_to_json(const AccountLoginResponse& response);

// {"PasswordHash":...,"Username":...}, compact, keys in this order.
std::string account_login_body(std::string_view username, std::string_view password_hash);

struct AccountLoginRequest {
    std::string account_url;
    std::string username;
    std::string password;
    bool is_hashed = false;
    Clock* clock = &system_clock();
};

// POSTs the credentials and reads the reply. Errors: "HTTP client error: {}", "Account
// server connection failed: {}", "Malformed login data{detail}", "Invalid username or
// password{detail}", "Account server error ({status}){detail}", "Failed to read response:
// {}", "Failed to parse response: {} (body: {})".
Result<AccountLoginResponse> account_login(const AccountLoginRequest& request);

}  // namespace morvask::net
