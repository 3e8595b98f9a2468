/*
 * Keeps each key as a small file in the application data folder, and forwards single HTTP requests
 * to the configured hosted base address. The key functions choose a file name and then share
 * key_file_load and key_file_save, which both go through key_file_path, so the folder exists
 * before a key is read or written. A forwarded request passes the address check, then the method
 * check, and is sent after both; its body comes back through decode_response_text as UTF-8.
 */
#include "install/admin_proxy.h"

#include <algorithm>
#include <memory>

#include "base/file_io.h"
#include "base/os_error.h"
#include "base/unicode.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"
#include "platform/url.h"

namespace morvask::install {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxKeyFileBytes = 64 * 1024;
constexpr std::chrono::seconds kProxyTimeLimit{60};
constexpr size_t kMaxProxyBody = 256 * 1024 * 1024;

std::string trim_ascii(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string lower_ascii(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string upper_ascii(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

std::string lossy_from_utf8(std::string_view bytes) {
    return utf8_replacing_invalid(bytes);
}

std::optional<std::string> decode_with(std::string_view bytes, const std::string& charset) {
    return utf8_from_charset(bytes, charset);
}

// Searches the lowered header for "charset=" (8 characters), cuts at the next semicolon, trims,
// and removes one pair of quotes: text/html; Charset="UTF-8"; x=1 gives utf-8. The result is lower
// case, which decode_response_text relies on when it compares names. A missing header or
// parameter, or an empty value, gives nullopt.
std::optional<std::string> charset_of(const std::optional<std::string>& content_type) {
    if (!content_type) return std::nullopt;
    std::string lowered = lower_ascii(*content_type);
    size_t at = lowered.find("charset=");
    if (at == std::string::npos) return std::nullopt;
    std::string value = lowered.substr(at + 8);
    value = value.substr(0, value.find(';'));
    value = trim_ascii(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value.empty() ? std::nullopt : std::optional(value);
}

// The folder arrives as a Result, so a failed lookup is passed on before the disk is touched.
// Loading comes through here too, so even reading a key creates the folder.
Result<fs::path> key_file_path(const Result<fs::path>& app_data_dir, const char* file_name) {
    if (!app_data_dir) return make_error(app_data_dir.error());
    std::error_code ec;
    fs::create_directories(*app_data_dir, ec);
    if (ec) return make_error(with_os_error("", ec));
    return *app_data_dir / file_name;
}

Result<std::string> key_file_load(const Result<fs::path>& app_data_dir, const char* file_name) {
    Result<fs::path> path = key_file_path(app_data_dir, file_name);
    if (!path) return make_error(path.error());
    std::error_code ec;
    // On failure file_size returns the largest uintmax_t value and sets ec, so a missing file ends
    // here as an empty key, as does one above 65536 bytes, before its content is read.
    if (fs::file_size(*path, ec) > kMaxKeyFileBytes || ec) return std::string();
    Result<Bytes> bytes = read_whole_file(path->string());
    if (!bytes) return std::string();
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (text.find('\0') != std::string_view::npos) return std::string();
    // Replacing invalid sequences changes the text when it is not valid UTF-8, so comparing before
    // and after serves as the validity test.
    std::string checked = lossy_from_utf8(text);
    if (checked != text) return std::string();
    return trim_ascii(text);
}

Result<void> key_file_save(const Result<fs::path>& app_data_dir, const char* file_name, const std::string& key) {
    Result<fs::path> path = key_file_path(app_data_dir, file_name);
    if (!path) return make_error(path.error());
    std::string trimmed = trim_ascii(key);
    // A key of only white space counts as empty too. Removing a file that does not exist is no
    // error, so clearing twice succeeds.
    if (trimmed.empty()) {
        std::error_code ec;
        fs::remove(*path, ec);
        return {};
    }
    AtomicWriteOptions options;
    options.create_mode = 0600;
    options.exact_mode = 0600;
    Result<void> written =
        write_file_atomically(path->string(), ByteView(reinterpret_cast<const uint8_t*>(trimmed.data()), trimmed.size()), options);
    if (!written) return make_error(written.error());
    return {};
}

Result<const char*> ai_key_file(const std::string& service) {
    if (service == "openai") return kOpenaiKeyFile;
    if (service == "gemini") return kGeminiKeyFile;
    return make_error("unknown AI service \"" + service + "\" (expected \"openai\" or \"gemini\")");
}

}  // namespace

Result<fs::path> admin_key_path(const Result<fs::path>& app_data_dir) { return key_file_path(app_data_dir, kAdminKeyFile); }

Result<std::string> admin_key_load(const Result<fs::path>& app_data_dir) { return key_file_load(app_data_dir, kAdminKeyFile); }

Result<void> admin_key_save(const Result<fs::path>& app_data_dir, const std::string& key) {
    return key_file_save(app_data_dir, kAdminKeyFile, key);
}

Result<std::string> ai_key_load(const Result<fs::path>& app_data_dir, const std::string& service) {
    Result<const char*> file = ai_key_file(service);
    if (!file) return make_error(file.error());
    return key_file_load(app_data_dir, *file);
}

Result<void> ai_key_save(const Result<fs::path>& app_data_dir, const std::string& service, const std::string& key) {
    Result<const char*> file = ai_key_file(service);
    if (!file) return make_error(file.error());
    return key_file_save(app_data_dir, *file, key);
}

// A mark is cut off before decoding, so it does not end up in the result. substr(0, n) is valid on
// a body shorter than n, so an empty body needs no test of its own. A charset that cannot be
// decoded falls back to UTF-8 with replacement.
std::string decode_response_text(std::string_view body, const std::optional<std::string>& content_type) {
    if (body.substr(0, 3) == "\xEF\xBB\xBF") return lossy_from_utf8(body.substr(3));
    if (body.substr(0, 2) == "\xFF\xFE") return decode_with(body.substr(2), "UTF-16LE").value_or("");
    if (body.substr(0, 2) == "\xFE\xFF") return decode_with(body.substr(2), "UTF-16BE").value_or("");
    std::optional<std::string> charset = charset_of(content_type);
    if (charset && *charset != "utf-8" && *charset != "utf8") {
        if (std::optional<std::string> decoded = decode_with(body, *charset)) return *decoded;
    }
    return lossy_from_utf8(body);
}

Result<AdminFetchResponse> admin_supabase_fetch(const std::string& url, const std::string& method,
                                                const std::map<std::string, std::string>& headers,
                                                const std::optional<std::string>& body) {
    static const std::string kOutside = "admin_supabase_fetch: URL outside the Supabase project host";
    Result<std::string> base = platform::endpoint_url(platform::Endpoint::Hosted);
    if (!base) return make_error(kOutside);
    Result<platform::ParsedUrl> base_parts = platform::parse_url(*base);
    Result<platform::ParsedUrl> url_parts = platform::parse_url(url);
    // Both parse results are tested before same_origin dereferences them, so the order of these
    // terms matters. The prefix comparison is not enough by itself: with a base that has no
    // trailing slash, a longer host name that merely begins with the base's host would match too,
    // and the origin comparison rejects it.
    if (url.size() < base->size() || url.compare(0, base->size(), *base) != 0 || !base_parts || !url_parts ||
        !platform::same_origin(*base_parts, *url_parts))
        return make_error(kOutside);

    std::string verb = upper_ascii(method);
    static const char* allowed[] = {"GET", "PUT", "POST", "PATCH", "DELETE"};
    if (std::none_of(std::begin(allowed), std::end(allowed), [&](const char* m) { return verb == m; }))
        return make_error("admin_supabase_fetch: unsupported method " + verb);

    platform::HttpRequest request;
    request.method = verb;
    request.url = url;
    for (const auto& [name, value] : headers) request.headers.push_back({name, value});
    request.body = body;
    request.allow_loopback_http = true;
    request.total_limit = kProxyTimeLimit;
    // With no redirects followed, the address checked above is the one place the caller's headers
    // are sent to.
    request.max_redirects = 0;
    platform::HttpResponse response;
    // The status is not examined here, so an error status that http_fetch delivers reaches the
    // caller as a normal response with its body.
    if (std::optional<platform::HttpFailure> failure = platform::http_fetch(request, response, kMaxProxyBody)) {
        if (failure->stage == platform::HttpStage::Body) return make_error("read body failed: " + failure->message);
        return make_error("request failed: " + failure->message);
    }
    return AdminFetchResponse{static_cast<uint16_t>(response.head.status),
                              decode_response_text(response.body, response.head.header("Content-Type"))};
}

}  // namespace morvask::install
