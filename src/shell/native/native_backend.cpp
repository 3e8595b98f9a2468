#include "shell/native/native_backend.h"

#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/log.h"
#include "platform/process.h"
#include "shell/loopback.h"
#include "shell/plugins.h"
#include "shell/termination.h"

namespace morvask::shell::native {

namespace {

constexpr const char* kAppOrigin = "app://localhost";
constexpr size_t kMaxCallBody = 512ull << 20;

struct NativeWindow;
class NativeBackend;

NativeBackend* g_backend = nullptr;  // one backend per process; GTK callbacks find it here

struct NativeWindow {
    std::string label;
    WindowOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool focused = false;
};

template <class T>
struct GObjectRef {
    T* ptr = nullptr;
    explicit GObjectRef(T* p) : ptr(p) {}
    GObjectRef(const GObjectRef&) = delete;
    ~GObjectRef() {
        if (ptr) g_object_unref(ptr);
    }
};

// Answers a scheme request with bytes, a status and headers. CORS headers let the app://
// page read ipc:// and asset:// answers; no other origin can load our pages at all.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const void* data, size_t size) {
    GBytes* bytes = g_bytes_new(data, size);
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

void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
    finish_request(request, status, "text/plain; charset=utf-8", text.data(), text.size());
}

// The part of "scheme://localhost/rest" after the host, from the first "/".
std::optional<std::string> target_of(const char* uri, std::string_view scheme) {
    std::string_view text(uri ? uri : "");
    std::string prefix = std::string(scheme) + "://localhost";
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = text.substr(prefix.size());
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
    while (out.size() <= kMaxCallBody) {
        gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

class NativeBackend : public WindowHost {
public:
    explicit NativeBackend(ShellApp& app, const NativeOptions& options) : app_(app), options_(options) {}

    int run();

    // ---- events from any thread ----
    bool emit(std::string_view label, std::string_view event, const std::string& payload_json) {
        if (stopped_) return false;
        std::vector<std::string> labels = app_.services->routes.targets(label, event);
        if (labels.empty()) return true;
        std::string message = event_message(event, payload_json);
        std::lock_guard guard(queue_mutex_);
        for (std::string& l : labels) queue_.emplace_back(std::move(l), message);
        if (!flush_pending_) {
            flush_pending_ = true;
            g_idle_add_full(G_PRIORITY_HIGH_IDLE, &NativeBackend::flush_events, this, nullptr);
        }
        return true;
    }

    bool window_exists(std::string_view label) {
        std::lock_guard guard(labels_mutex_);
        return labels_.count(std::string(label)) > 0;
    }

    // ---- WindowHost (event-loop thread) ----
    Result<void> create_window(const WindowOptions& options) override {
        Result<void> made = make_window(options);
        if (!made) {
            app_.handle().emit("window-creation-failed", Json{{"label", options.label}, {"error", made.error()}});
            return made;
        }
        app_.handle().emit("window-created", Json{{"label", options.label}});
        return {};
    }

    std::vector<std::string> window_labels() override {
        std::vector<std::string> labels;
        for (const auto& [label, window] : windows_) labels.push_back(label);
        return labels;
    }

    Result<WindowInfo> window_info(const std::string& label) override {
        NativeWindow* w = find(label);
        if (!w) return make_error("window not found: " + label);
        GtkWindow* win = GTK_WINDOW(w->window);
        WindowInfo info;
        info.label = label;
        info.title = gtk_window_get_title(win) ? gtk_window_get_title(win) : "";
        int scale = gtk_widget_get_scale_factor(w->window);
        info.scale_factor = scale;
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(win, &x, &y);
        gtk_window_get_size(win, &width, &height);
        info.inner_size = {int64_t(width) * scale, int64_t(height) * scale};
        info.outer_position = {int64_t(x) * scale, int64_t(y) * scale};
        info.outer_size = info.inner_size;
        if (GdkWindow* gdk = gtk_widget_get_window(w->window)) {
            GdkRectangle frame;
            gdk_window_get_frame_extents(gdk, &frame);
            info.outer_position = {int64_t(frame.x) * scale, int64_t(frame.y) * scale};
            info.outer_size = {int64_t(frame.width) * scale, int64_t(frame.height) * scale};
        }
        info.visible = gtk_widget_get_visible(w->window);
        info.focused = gtk_window_is_active(win);
        info.resizable = gtk_window_get_resizable(win);
        info.decorated = gtk_window_get_decorated(win);
        return info;
    }

    Result<void> request_close(const std::string& label) override {
        NativeWindow* w = find(label);
        if (!w) return make_error("window not found: " + label);
        if (!ask_page_to_close(*w)) gtk_widget_destroy(w->window);
        return {};
    }

    Result<void> destroy(const std::string& label) override {
        NativeWindow* w = find(label);
        if (!w) return make_error("window not found: " + label);
        gtk_widget_destroy(w->window);
        return {};
    }

    Result<void> set_visible(const std::string& label, bool visible) override {
        NativeWindow* w = find(label);
        if (!w) return make_error("window not found: " + label);
        if (visible)
            gtk_widget_show_all(w->window);
        else
            gtk_widget_hide(w->window);
        return {};
    }

    Result<void> focus(const std::string& label) override {
        NativeWindow* w = find(label);
        if (!w) return make_error("window not found: " + label);
        gtk_window_present(GTK_WINDOW(w->window));
        return {};
    }

    void show_dialog(const std::string& label, const DialogRequest& request,
                     std::function<void(Result<Json>)> done) override;

    void exit(int code) override {
        exit_code_ = code;
        quit_ = true;
        g_main_context_wakeup(nullptr);
    }

    void restart() override {
        restart_ = true;
        quit_ = true;
        g_main_context_wakeup(nullptr);
    }

    void post(std::function<void()> task) override {
        auto* copy = new std::function<void()>(std::move(task));
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, +[](gpointer raw) -> gboolean {
            std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(raw));
            (*f)();
            return G_SOURCE_REMOVE;
        }, copy, nullptr);
    }

    // ---- for tests ----
    WebKitWebView* view_of(const std::string& label) {
        NativeWindow* w = find(label);
        return w ? w->view : nullptr;
    }
    GtkWindow* window_of(const std::string& label) {
        NativeWindow* w = find(label);
        return w ? GTK_WINDOW(w->window) : nullptr;
    }

    ShellApp& app() { return app_; }

private:
    NativeWindow* find(const std::string& label) {
        auto it = windows_.find(label);
        return it == windows_.end() ? nullptr : it->second.get();
    }

    // The page decides (and may prevent) when it listens to close requests.
    bool ask_page_to_close(NativeWindow& w) {
        if (!app_.services->routes.listens(w.label, "window-close-requested")) return false;
        app_.handle().emit_to(w.label, "window-close-requested", Json{{"label", w.label}});
        app_.window_event(w.label, {WindowEventKind::close_requested, Json::object()});
        return true;
    }

    Result<void> make_window(const WindowOptions& options);
    void setup_context();
    static gboolean flush_events(gpointer self);
    void flush();
    static gint poll_and_note_work(GPollFD* fds, guint count, gint timeout);

    // scheme handlers
    static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self);
    static void on_ipc_scheme(WebKitURISchemeRequest* request, gpointer self);
    static void on_asset_scheme(WebKitURISchemeRequest* request, gpointer self);
    void handle_ipc(WebKitURISchemeRequest* request);
    void handle_asset(WebKitURISchemeRequest* request);

    // window and view signals
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer window);
    static void on_destroy(GtkWidget* widget, gpointer window);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer window);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer window);
    static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint, guint,
                             gpointer window);

    std::string label_of(WebKitWebView* view) {
        for (const auto& [label, window] : windows_)
            if (window->view == view) return label;
        return {};
    }

    ShellApp& app_;
    NativeOptions options_;
    WebKitWebContext* context_ = nullptr;
    WebKitSettings* settings_ = nullptr;
    std::map<std::string, std::unique_ptr<NativeWindow>> windows_;
    std::mutex labels_mutex_;
    std::set<std::string> labels_;
    std::mutex queue_mutex_;
    std::vector<std::pair<std::string, std::string>> queue_;
    bool flush_pending_ = false;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> quit_{false};
    bool restart_ = false;
    int exit_code_ = 0;

    friend class NativeEvents;
    friend struct NativeControl;
};

class NativeEvents : public EventSink {
public:
    explicit NativeEvents(NativeBackend* backend) : backend_(backend) {}
    bool emit(std::string_view label, std::string_view event, const std::string& payload) override {
        return backend_->emit(label, event, payload);
    }
    bool window_exists(std::string_view label) override { return backend_->window_exists(label); }

private:
    NativeBackend* backend_;  // lives until the process ends
};

gboolean NativeBackend::flush_events(gpointer self) {
    static_cast<NativeBackend*>(self)->flush();
    return G_SOURCE_REMOVE;
}

// One script per window for everything queued since the last flush: cheap at hundreds of
// events per second.
void NativeBackend::flush() {
    std::vector<std::pair<std::string, std::string>> batch;
    {
        std::lock_guard guard(queue_mutex_);
        batch.swap(queue_);
        flush_pending_ = false;
    }
    std::map<std::string, std::string> scripts;
    for (auto& [label, message] : batch) {
        std::string& script = scripts[label];
        script += script.empty() ? "[" : ",";
        script += message;
    }
    for (auto& [label, list] : scripts) {
        NativeWindow* w = find(label);
        if (!w) continue;
        std::string script = "(function(m){var b=window.__MORVASK_IPC__;if(b&&b.dispatch)b.dispatch(m);})(" + list +
                             "]);";
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
}

void NativeBackend::on_app_scheme(WebKitURISchemeRequest* request, gpointer self) {
    auto* backend = static_cast<NativeBackend*>(self);
    std::optional<std::string> target = target_of(webkit_uri_scheme_request_get_uri(request), "app");
    if (!target) return finish_text(request, 404, "not found");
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
    if (const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
        origin && std::strcmp(origin, kAppOrigin) != 0)
        return finish_text(request, 403, "foreign origin");

    std::optional<std::string> target = target_of(webkit_uri_scheme_request_get_uri(request), "ipc");
    if (!target) return finish_text(request, 400, "bad command name");
    std::string_view path = std::string_view(*target).substr(1);
    path = path.substr(0, path.find('?'));
    std::optional<std::string> name = percent_decode(path);
    if (!name) return finish_text(request, 400, "bad command name");

    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    Bytes bytes = read_stream(stream);
    if (stream) g_object_unref(stream);
    if (bytes.size() > kMaxCallBody) return finish_text(request, 413, "body too large");
    const char* type = headers ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
    RequestBody body = (type && std::string_view(type).rfind("application/octet-stream", 0) == 0)
                           ? RequestBody::raw(std::move(bytes))
                           : RequestBody::json(std::string(bytes.begin(), bytes.end()));

    g_object_ref(request);
    auto responder = std::make_shared<Responder>([request](Answer answer) {
        struct Pending {
            WebKitURISchemeRequest* request;
            Answer answer;
        };
        auto finish = [](gpointer raw) -> gboolean {
            std::unique_ptr<Pending> p(static_cast<Pending*>(raw));
            if (p->answer.kind == AnswerKind::bytes)
                finish_request(p->request, 200, "application/octet-stream", p->answer.bytes.data(),
                               p->answer.bytes.size());
            else
                finish_request(p->request, p->answer.kind == AnswerKind::json ? 200 : 400, "application/json",
                               p->answer.json.data(), p->answer.json.size());
            g_object_unref(p->request);
            return G_SOURCE_REMOVE;
        };
        auto* pending = new Pending{request, std::move(answer)};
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
    Result<std::filesystem::path> allowed = check_path_scope(asset_protocol_scope(), app_.services->bases, *path);
    if (!allowed) return finish_text(request, 403, allowed.error());
    Result<int> fd = open_asset_file(*allowed);
    if (!fd) return finish_text(request, 404, fd.error());
    struct stat info {};
    gint64 size = ::fstat(*fd, &info) == 0 ? static_cast<gint64>(info.st_size) : -1;
    GInputStream* stream = g_unix_input_stream_new(*fd, TRUE);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, content_type_for(allowed->string()).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
    for (const auto& [name, value] : kAssetSecurityHeaders) soup_message_headers_append(headers, name, value);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// Our pages only: a navigation to another origin is refused, and a web, mail or phone
// link the user followed goes to the system's handler instead.
gboolean NativeBackend::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* backend = static_cast<NativeBackend*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view target(uri ? uri : "");
    bool own = target.rfind(std::string(kAppOrigin) + "/", 0) == 0 || target == kAppOrigin ||
               target.rfind("about:", 0) == 0 || target.rfind("data:", 0) == 0 || target.rfind("blob:", 0) == 0;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) return FALSE;
    webkit_policy_decision_ignore(decision);
    if (is_web_link(target) && webkit_navigation_action_is_user_gesture(action) && backend->options_.open_url)
        backend->options_.open_url(std::string(target));
    return TRUE;
}

GtkWidget* NativeBackend::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean NativeBackend::on_delete(GtkWidget*, GdkEvent*, gpointer raw) {
    auto* w = static_cast<NativeWindow*>(raw);
    return g_backend && g_backend->ask_page_to_close(*w) ? TRUE : FALSE;
}

void NativeBackend::on_destroy(GtkWidget*, gpointer raw) {
    auto* w = static_cast<NativeWindow*>(raw);
    NativeBackend* backend = g_backend;
    std::string label = w->label;
    {
        std::lock_guard guard(backend->labels_mutex_);
        backend->labels_.erase(label);
    }
    auto it = backend->windows_.find(label);
    std::unique_ptr<NativeWindow> gone;
    if (it != backend->windows_.end() && it->second.get() == w) {
        gone = std::move(it->second);
        backend->windows_.erase(it);
    }
    backend->app_.window_event(label, {WindowEventKind::destroyed, Json::object()});
    backend->app_.handle().emit("window-destroyed", Json{{"label", label}});
    // The application ends with its last window.
    if (backend->windows_.empty()) {
        backend->quit_ = true;
        g_main_context_wakeup(nullptr);
    }
}

gboolean NativeBackend::on_focus_in(GtkWidget*, GdkEvent*, gpointer raw) {
    auto* w = static_cast<NativeWindow*>(raw);
    w->focused = true;
    g_backend->app_.window_event(w->label, {WindowEventKind::focused, Json::object()});
    return FALSE;
}

gboolean NativeBackend::on_focus_out(GtkWidget*, GdkEvent*, gpointer raw) {
    auto* w = static_cast<NativeWindow*>(raw);
    w->focused = false;
    g_backend->app_.window_event(w->label, {WindowEventKind::unfocused, Json::object()});
    return FALSE;
}

// Files dropped on a window: the page gets their native paths as "drag-drop".
void NativeBackend::on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint, guint,
                                 gpointer raw) {
    auto* w = static_cast<NativeWindow*>(raw);
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    Json paths = Json::array();
    for (gchar** uri = uris; *uri; ++uri) {
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.push_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    if (paths.empty()) return;
    Json payload = {{"paths", paths}, {"position", {{"x", x}, {"y", y}}}};
    g_backend->app_.window_event(w->label, {WindowEventKind::drag_drop, payload});
    g_backend->app_.handle().emit_to(w->label, "drag-drop", payload);
}

// The desktop's theme may be light; the application is dark throughout, so what GTK draws
// for the pages (drop-down lists, dialogs) follows the dark variant.
void apply_application_look(const ShellConfig& config) {
    g_set_prgname(config.identifier.c_str());
    gdk_set_program_class(config.identifier.c_str());
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (config.icon.empty()) return;
    std::optional<Result<ServedFile>> file = serve_embedded(config.files, config.icon);
    if (!file || !*file) {
        log_line("[IPC] ", "window icon " + config.icon + " is not among the embedded files");
        return;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    const Bytes& bytes = (*file)->body;
    if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) && gdk_pixbuf_loader_close(loader, &error)) {
        gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader));
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
        log_line("[IPC] ", "window icon " + config.icon + " unreadable: " + (error ? error->message : "unknown"));
    }
    if (error) g_error_free(error);
    g_object_unref(loader);
}

void NativeBackend::setup_context() {
    apply_application_look(app_.services->config);
    std::filesystem::path data;
    if (auto dir = app_.handle().app_data_dir()) data = *dir / "webview";
    // One persistent store for every window: local storage, IndexedDB and broadcast
    // channels are shared across them.
    WebKitWebsiteDataManager* manager =
        data.empty() ? webkit_website_data_manager_new_ephemeral()
                     : webkit_website_data_manager_new("base-data-directory", (data / "data").c_str(),
                                                       "base-cache-directory", (data / "cache").c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context_, "app", &NativeBackend::on_app_scheme, this, nullptr);
    webkit_web_context_register_uri_scheme(context_, "ipc", &NativeBackend::on_ipc_scheme, this, nullptr);
    webkit_web_context_register_uri_scheme(context_, "asset", &NativeBackend::on_asset_scheme, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    for (const char* scheme : {"app", "ipc", "asset"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }

    settings_ = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings_, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(settings_, FALSE);
    webkit_settings_set_enable_webgl(settings_, TRUE);
    webkit_settings_set_hardware_acceleration_policy(settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The bot host runs hidden: its timers and animations must not be throttled.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        std::string_view id = webkit_feature_get_identifier(feature);
        if (id == "HiddenPageDOMTimerThrottling" || id == "HiddenPageDOMTimerThrottlingAutoIncreases" ||
            id == "HiddenPageCSSAnimationSuspension")
            webkit_settings_set_feature_enabled(settings_, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

Result<void> NativeBackend::make_window(const WindowOptions& o) {
    if (o.label.empty() || !check_event_name(o.label).ok()) return make_error("invalid window label: " + o.label);
    if (windows_.count(o.label)) return make_error("a window with label `" + o.label + "` already exists");
    std::string url = o.url;
    if (url.rfind(std::string(kAppOrigin) + "/", 0) != 0) {
        if (url.find("://") != std::string::npos || url.rfind("data:", 0) == 0 || url.rfind("javascript:", 0) == 0)
            return make_error("a window shows only the application's own pages: " + url);
        while (!url.empty() && url.front() == '/') url.erase(0, 1);
        url = std::string(kAppOrigin) + "/" + url;
    }

    auto window = std::make_unique<NativeWindow>();
    NativeWindow* w = window.get();
    w->label = o.label;
    w->options = o;
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(w->window);
    gtk_window_set_title(win, o.title.c_str());
    gtk_window_set_default_size(win, static_cast<int>(o.width), static_cast<int>(o.height));
    if (o.minWidth || o.minHeight) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(o.minWidth.value_or(0));
        hints.min_height = static_cast<int>(o.minHeight.value_or(0));
        gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (o.x && o.y) gtk_window_move(win, static_cast<int>(*o.x), static_cast<int>(*o.y));
    gtk_window_set_resizable(win, o.resizable);
    gtk_window_set_decorated(win, o.decorations);
    gtk_window_set_focus_on_map(win, o.focus);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = page_init_script(app_, o.label, "native");
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings_,
                                           "user-content-manager", content, "website-policies", policies, nullptr));
    g_object_unref(content);
    g_object_unref(policies);
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

    g_signal_connect(w->view, "decide-policy", G_CALLBACK(&NativeBackend::on_decide_policy), this);
    g_signal_connect(w->view, "create", G_CALLBACK(&NativeBackend::on_create), this);
    g_signal_connect(w->view, "drag-data-received", G_CALLBACK(&NativeBackend::on_drag_data), w);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(&NativeBackend::on_delete), w);
    g_signal_connect(w->window, "destroy", G_CALLBACK(&NativeBackend::on_destroy), w);
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(&NativeBackend::on_focus_in), w);
    g_signal_connect(w->window, "focus-out-event", G_CALLBACK(&NativeBackend::on_focus_out), w);

    windows_.emplace(o.label, std::move(window));
    {
        std::lock_guard guard(labels_mutex_);
        labels_.insert(o.label);
    }
    webkit_web_view_load_uri(w->view, url.c_str());
    if (o.visible) {
        gtk_widget_show_all(w->window);
        if (o.focus) gtk_window_present(win);
    } else {
        gtk_widget_show(GTK_WIDGET(w->view));
        gtk_widget_realize(w->window);
    }
    return {};
}

struct DialogJob {
    std::function<void(Result<Json>)> done;
    DialogRequest request;
};

void NativeBackend::show_dialog(const std::string& label, const DialogRequest& r,
                                std::function<void(Result<Json>)> done) {
    NativeWindow* parent_window = find(label);
    GtkWindow* parent = parent_window ? GTK_WINDOW(parent_window->window) : nullptr;
    auto* job = new DialogJob{std::move(done), r};

    if (r.kind == DialogRequest::Kind::open || r.kind == DialogRequest::Kind::save) {
        GtkFileChooserAction action = r.kind == DialogRequest::Kind::save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : r.directory                      ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                         : GTK_FILE_CHOOSER_ACTION_OPEN;
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            r.title.empty() ? nullptr : r.title.c_str(), parent, action, nullptr, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
        gtk_file_chooser_set_select_multiple(fc, r.multiple && r.kind == DialogRequest::Kind::open);
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        for (const auto& [name, extensions] : r.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, name.c_str());
            for (const std::string& ext : extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
            gtk_file_chooser_add_filter(fc, filter);
        }
        if (!r.default_path.empty()) {
            std::filesystem::path p(r.default_path);
            std::error_code ec;
            if (std::filesystem::is_directory(p, ec)) {
                gtk_file_chooser_set_current_folder(fc, p.c_str());
            } else {
                if (p.has_parent_path()) gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
                if (r.kind == DialogRequest::Kind::save) gtk_file_chooser_set_current_name(fc, p.filename().c_str());
            }
        }
        g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer raw) {
                             std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(raw));
                             Json answer = nullptr;
                             if (response == GTK_RESPONSE_ACCEPT) {
                                 GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                                 Json list = Json::array();
                                 for (GSList* f = files; f; f = f->next) {
                                     list.push_back(static_cast<char*>(f->data));
                                     g_free(f->data);
                                 }
                                 g_slist_free(files);
                                 if (job->request.multiple && job->request.kind == DialogRequest::Kind::open)
                                     answer = list;
                                 else if (!list.empty())
                                     answer = list.front();
                             }
                             g_object_unref(dialog);
                             job->done(answer);
                         }),
                         job);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        return;
    }

    GtkMessageType type = r.level == "warning" ? GTK_MESSAGE_WARNING
                          : r.level == "error" ? GTK_MESSAGE_ERROR
                          : r.kind == DialogRequest::Kind::message ? GTK_MESSAGE_INFO
                                                                   : GTK_MESSAGE_QUESTION;
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                               GTK_BUTTONS_NONE, "%s", r.message.c_str());
    if (!r.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), r.title.c_str());
    if (r.kind == DialogRequest::Kind::message) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), r.ok_label.empty() ? "Ok" : r.ok_label.c_str(), GTK_RESPONSE_OK);
    } else {
        bool ask = r.kind == DialogRequest::Kind::ask;
        gtk_dialog_add_button(GTK_DIALOG(dialog),
                              !r.cancel_label.empty() ? r.cancel_label.c_str() : ask ? "No" : "Cancel",
                              GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), !r.ok_label.empty() ? r.ok_label.c_str() : ask ? "Yes" : "Ok",
                              GTK_RESPONSE_OK);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer raw) {
                         std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(raw));
                         gtk_widget_destroy(GTK_WIDGET(d));
                         if (job->request.kind == DialogRequest::Kind::message)
                             job->done(Json(nullptr));
                         else
                             job->done(Json(response == GTK_RESPONSE_OK));
                     }),
                     job);
    gtk_widget_show_all(dialog);
}

GPollFunc g_system_poll = nullptr;

// The loop waits idly only inside its poll; once the poll returns there is work to do.
gint NativeBackend::poll_and_note_work(GPollFD* fds, guint count, gint timeout) {
    gint ready = g_system_poll(fds, count, timeout);
    if (g_backend) g_backend->app_.run_event(RunEvent::new_events);
    return ready;
}

int NativeBackend::run() {
    g_backend = this;
    app_.services->windows = this;
    app_.core->events = std::make_shared<NativeEvents>(this);
    setup_context();

    app_.run_event(RunEvent::ready);
    for (const WindowOptions& options : app_.services->config.windows) {
        if (Result<void> made = make_window(options); !made) {
            log_plain("error while running the application: " + made.error());
            return 1;
        }
    }
    if (Result<void> setup = app_.run_setup(); !setup) {
        log_plain("Failed to setup app: error encountered during setup hook: " + setup.error());
        return 101;
    }
    end_on_termination_signals([this] {
        post([this] {
            app_.run_event(RunEvent::exit_requested);
            exit(0);
        });
    });
    if (options_.on_started) options_.on_started(NativeControl{this});

    g_system_poll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, &NativeBackend::poll_and_note_work);
    while (!quit_) {
        g_main_context_iteration(nullptr, TRUE);
        app_.run_event(RunEvent::main_events_cleared);
    }
    termination_stop_done();
    app_.run_event(RunEvent::exit);
    stopped_ = true;
    if (restart_) {
        platform::restart_current_process();
        log_line("[IPC] ", "restart failed");
        return 1;
    }
    return exit_code_;
}

}  // namespace

WebKitWebView* NativeControl::web_view(const std::string& label) const {
    return static_cast<NativeBackend*>(backend)->view_of(label);
}

GtkWindow* NativeControl::window(const std::string& label) const {
    return static_cast<NativeBackend*>(backend)->window_of(label);
}

void NativeControl::quit(int code) const { static_cast<NativeBackend*>(backend)->exit(code); }

WindowHost& NativeControl::host() const { return *static_cast<NativeBackend*>(backend); }

bool display_available() {
    static const bool available = [] {
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x || !*x) && (!wayland || !*wayland)) return false;
        return gtk_init_check(nullptr, nullptr) == TRUE;
    }();
    return available;
}

int run_native(ShellApp& app, const NativeOptions& options) {
    if (!display_available()) {
        log_line("[IPC] ", "no display for the native window");
        return 1;
    }
    // The backend lives until the process ends: event threads may still hold it.
    NativeOptions effective = options;
    if (!effective.open_url)
        effective.open_url = [&app](const std::string& url) {
            if (!check_opener_url(app.services->capability, url)) return;
            std::thread([url] { (void)open_url_with_desktop(url); }).detach();
        };
    auto* backend = new NativeBackend(app, effective);
    return backend->run();
}

}  // namespace morvask::shell::native

#ifdef MORVASK_NATIVE_MODULE
// The entry points of the separately loaded module (see native_loader.cpp): the program
// loads the desktop libraries only when it opens a native window.
extern "C" __attribute__((visibility("default"))) int morvask_native_display_available() {
    return morvask::shell::native::display_available() ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int morvask_native_run(morvask::shell::ShellApp* app,
                                                                         const morvask::shell::native::NativeOptions* options) {
    return morvask::shell::native::run_native(*app, *options);
}
#endif
