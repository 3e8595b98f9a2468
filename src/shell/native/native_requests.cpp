// The native backend's scheme handlers: the embedded front end at app://, calls at ipc://
// and local files at asset://.
#include <gio/gunixinputstream.h>
#include <sys/stat.h>

#include <cstring>

#include "shell/loopback.h"
#include "shell/native/native_internal.h"
#include "shell/plugins.h"

namespace morvask::shell::native {

namespace {

// Takes over the caller's reference to bytes and releases it at the end; the stream holds its own
// while WebKit reads. The CORS headers go on every answer sent through here, errors included, so
// the page can read those too.
void finish_with_bytes(WebKitURISchemeRequest* request, int status, const std::string& content_type, GBytes* bytes) {
    size_t size = g_bytes_get_size(bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, GET, OPTIONS");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type, X-Ipc-Window, X-Ipc-Token");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const void* data, size_t size) {
    // g_bytes_new copies the data, so the caller's buffer may go as soon as this returns.
    // on_app_scheme and finish_text rely on that.
    finish_with_bytes(request, status, content_type, g_bytes_new(data, size));
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    AnswerBytes answer) {
    // The web view reads the answer's own buffer and frees it when done: no copy.
    auto* owned = new AnswerBytes(std::move(answer));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<AnswerBytes*>(p); }, owned);
    finish_with_bytes(request, status, content_type, bytes);
}

void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
    finish_request(request, status, "text/plain; charset=utf-8", text.data(), text.size());
}

// The part of "scheme://localhost/rest" after the host, from the first "/".
std::optional<std::string> target_of(const char* uri, std::string_view scheme) {
    std::string_view text(uri ? uri : "");
    std::string prefix = std::string(scheme) + "://localhost";
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = text.substr(prefix.size());
    // The result is never empty and begins with "/", which is why the callers can drop the first
    // character without a check.
    if (rest.empty()) return std::string("/");
    if (rest.front() != '/') return std::nullopt;
    return std::string(rest);
}

bool is_web_link(std::string_view uri) {
    for (std::string_view scheme : {"http://", "https://", "mailto:", "tel:"})
        if (uri.substr(0, scheme.size()) == scheme) return true;
    return false;
}

Bytes read_stream(GInputStream* stream) {
    Bytes out;
    if (!stream) return out;
    uint8_t chunk[64 * 1024];
    // Stops once the size has passed the limit, so an oversized body comes back up to one 64 KiB
    // chunk too long. handle_ipc recognises it by that; a body of exactly kMaxCallBody is still
    // accepted.
    while (out.size() <= kMaxCallBody) {
        gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

void NativeBackend::on_app_scheme(WebKitURISchemeRequest* request, gpointer self) {
    auto* backend = static_cast<NativeBackend*>(self);
    std::optional<std::string> target = target_of(webkit_uri_scheme_request_get_uri(request), "app");
    if (!target) return finish_text(request, 404, "not found");
    // An empty optional means that there is no such file and becomes 404; a file that exists but
    // yields an error becomes 500.
    std::optional<Result<ServedFile>> file = serve_embedded(backend->app_.services->config.files, *target);
    if (!file) return finish_text(request, 404, "not found");
    if (!*file) return finish_text(request, 500, (*file).error());
    const ServedFile& served = (*file).value();
    finish_request(request, 200, served.content_type, served.body.data(), served.body.size());
}

void NativeBackend::on_ipc_scheme(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<NativeBackend*>(self)->handle_ipc(request);
}

void NativeBackend::on_asset_scheme(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<NativeBackend*>(self)->handle_asset(request);
}

// Checks run from cheap to costly: method, calling page, command name, and only then the body.
// Each refusal finishes the request at once; a request that passes is finished later by the
// responder.
void NativeBackend::handle_ipc(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && std::strcmp(method, "OPTIONS") == 0) return finish_text(request, 204, "");
    if (!method || std::strcmp(method, "POST") != 0) return finish_text(request, 405, "use POST");

    // Only our own windows showing our own pages can call.
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    std::string label = label_of(view);
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    if (label.empty() || !page || std::string_view(page).rfind(std::string(kAppOrigin) + "/", 0) != 0)
        return finish_text(request, 403, "foreign origin");
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // The header is compared only when it is present; the page address has already been checked by
    // then.
    if (const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
        origin && std::strcmp(origin, kAppOrigin) != 0)
        return finish_text(request, 403, "foreign origin");

    std::optional<std::string> target = target_of(webkit_uri_scheme_request_get_uri(request), "ipc");
    if (!target) return finish_text(request, 400, "bad command name");
    std::string_view path = std::string_view(*target).substr(1);
    // The query is cut off before decoding, so an encoded question mark stays part of the name:
    // "save%20as?x=1" becomes "save as", and "a%3Fb" becomes "a?b".
    path = path.substr(0, path.find('?'));
    std::optional<std::string> name = percent_decode(path);
    if (!name) return finish_text(request, 400, "bad command name");

    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    Bytes bytes = read_stream(stream);
    // The getter hands over a reference to the body stream, so it is released here once read.
    if (stream) g_object_unref(stream);
    if (bytes.size() > kMaxCallBody) return finish_text(request, 413, "body too large");
    const char* type = headers ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
    // A prefix test, so parameters after the type do no harm. A request without a Content-Type is
    // taken as JSON.
    RequestBody body = (type && std::string_view(type).rfind("application/octet-stream", 0) == 0)
                           ? RequestBody::raw(std::move(bytes))
                           : RequestBody::json(std::string(bytes.begin(), bytes.end()));

    // The answer may come long after this handler has returned, so the request is kept alive until
    // finish releases it. This one reference covers one answer.
    g_object_ref(request);
    auto responder = std::make_shared<Responder>([request](Answer answer) {
        struct Pending {
            WebKitURISchemeRequest* request;
            Answer answer;
        };
        auto finish = [](gpointer raw) -> gboolean {
            std::unique_ptr<Pending> p(static_cast<Pending*>(raw));
            // Raw bytes and JSON answers get status 200; any other kind gets 400 with its JSON as
            // the body, which is how the page tells a failed command from a result.
            if (p->answer.kind == AnswerKind::bytes)
                finish_request(p->request, 200, "application/octet-stream", std::move(p->answer.bytes));
            else
                finish_request(p->request, p->answer.kind == AnswerKind::json ? 200 : 400, "application/json",
                               p->answer.json.data(), p->answer.json.size());
            g_object_unref(p->request);
            return G_SOURCE_REMOVE;
        };
        auto* pending = new Pending{request, std::move(answer)};
        // WebKit objects belong to the UI thread. If the answer arrives there it is finished
        // directly; from another thread it travels as an idle callback, and Pending is freed by
        // finish in both cases.
        if (g_main_context_is_owner(g_main_context_default()))
            finish(pending);
        else
            g_idle_add_full(G_PRIORITY_HIGH_IDLE, finish, pending, nullptr);
    });
    app_.deliver(Request{std::move(*name), std::move(body), WindowRef{label, app_.handle()}, std::move(responder)});
}

void NativeBackend::handle_asset(WebKitURISchemeRequest* request) {
    std::optional<std::string> target = target_of(webkit_uri_scheme_request_get_uri(request), "asset");
    if (!target) return finish_text(request, 404, "not found");
    std::string_view encoded = std::string_view(*target).substr(1);
    encoded = encoded.substr(0, encoded.find('?'));
    std::optional<std::string> path = percent_decode(encoded);
    if (!path) return finish_text(request, 400, "bad path");
    // The scope is checked on the decoded path, and the path that the check returns is the one
    // opened below, not the text from the request.
    Result<std::filesystem::path> allowed = check_path_scope(asset_protocol_scope(), app_.services->bases, *path);
    if (!allowed) return finish_text(request, 403, allowed.error());
    Result<int> fd = open_asset_file(*allowed);
    if (!fd) return finish_text(request, 404, fd.error());
    struct stat info {};
    // WebKit takes -1 as an unknown length, so a failed fstat does not stop the file from being
    // served.
    gint64 size = ::fstat(*fd, &info) == 0 ? static_cast<gint64>(info.st_size) : -1;
    // TRUE gives the descriptor to the stream, which closes it, so there is no close here. The
    // file is read as WebKit asks for it instead of being loaded whole.
    GInputStream* stream = g_unix_input_stream_new(*fd, TRUE);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, content_type_for(allowed->string()).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
    for (const auto& [name, value] : kAssetSecurityHeaders) soup_message_headers_append(headers, name, value);
    // The response takes ownership of the headers, so they are not released here, unlike the
    // response and the stream below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace morvask::shell::native
