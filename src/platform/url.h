#pragma once
// Absolute URLs taken apart by libcurl's parser, so every check of a scheme, host or port
// sees exactly what the HTTP client will connect to.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace morvask::platform {

struct ParsedUrl {
    std::string scheme;  // lower case, e.g. "https"
    std::string host;    // lower case; an IPv6 address keeps its brackets, e.g. "[::1]"
    uint16_t port = 0;   // the given port, else the scheme's default
    std::string path;    // with the query, e.g. "/rest/v1/x?select=*"
};

// The error is the parser's text for a malformed or relative URL.
Result<ParsedUrl> parse_url(std::string_view url);

// 127.0.0.0/8, [::1] and "localhost".
bool is_loopback_host(std::string_view host);

// Same scheme, host and port.
bool same_origin(const ParsedUrl& a, const ParsedUrl& b);

}  // namespace morvask::platform
