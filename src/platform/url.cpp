/*
 * Splits URLs through libcurl's URL API and compares the resulting parts. parse_url makes sure the
 * library is loaded before the handle and string owners call into it. It also lower-cases scheme
 * and host, which is_loopback_host and same_origin rely on, since they compare exactly.
 */
#include "platform/url.h"

#include <algorithm>
#include <memory>

#include "platform/curl_library.h"

namespace morvask::platform {

namespace {

// Only once curl_library() has succeeded.
const CurlLibrary& curl() { return **curl_library(); }

struct UrlDeleter {
    void operator()(CURLU* url) const { curl().url_cleanup(url); }
};

// Owns a string allocated by url_get, which has to go back through libcurl's own free. text stays
// null when the part is absent.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl().free(text); }
};

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

bool is_ipv4_loopback(std::string_view host) {
    // Four decimal parts, the first 127.
    int parts = 0;
    size_t start = 0;
    // The <= lets a trailing dot produce one more, empty part, so "127.0.0.1." is refused, as is
    // an empty host.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos) end = host.size();
        std::string_view part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        // At most three digits get here, so stoi cannot overflow.
        int value = std::stoi(std::string(part));
        if (value > 255 || (parts == 0 && value != 127)) return false;
        ++parts;
        start = end + 1;
        if (end == host.size()) break;
    }
    // Short forms are not accepted: "127.1" has two parts.
    return parts == 4;
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view url) {
    if (Result<const CurlLibrary*> library = curl_library(); !library) return make_error(library.error());
    std::unique_ptr<CURLU, UrlDeleter> handle(curl().url());
    if (!handle) return make_error("out of memory");
    std::string text(url);
    // c_str() would end at an embedded NUL, and only the front of the URL would be checked.
    if (text.find('\0') != std::string::npos) return make_error("malformed URL");
    // The flag admits schemes libcurl cannot fetch, so callers must check the scheme. Such a URL
    // needs an explicit port, because the default port lookup below finds none for it.
    CURLUcode code = curl().url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (code != CURLUE_OK) return make_error(curl().url_strerror(code));
    ParsedUrl parsed;
    CurlText scheme, host, port, path, query;
    if (curl().url_get(handle.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK) return make_error("URL without a scheme");
    if (curl().url_get(handle.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK) return make_error("URL without a host");
    if (curl().url_get(handle.get(), CURLUPART_PORT, &port.text, CURLU_DEFAULT_PORT) != CURLUE_OK)
        return make_error("URL without a port");
    (void)curl().url_get(handle.get(), CURLUPART_PATH, &path.text, 0);
    (void)curl().url_get(handle.get(), CURLUPART_QUERY, &query.text, 0);
    parsed.scheme = lower_ascii(scheme.text);
    parsed.host = lower_ascii(host.text);
    parsed.port = static_cast<uint16_t>(std::stoul(port.text));
    parsed.path = path.text ? path.text : "/";
    // Path "/a" and query "x=1" become "/a?x=1"; a fragment is dropped.
    if (query.text) parsed.path += std::string("?") + query.text;
    return parsed;
}

bool is_loopback_host(std::string_view host) {
    return host == "localhost" || host == "[::1]" || host == "::1" || is_ipv4_loopback(host);
}

bool same_origin(const ParsedUrl& a, const ParsedUrl& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace morvask::platform
