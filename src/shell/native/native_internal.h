#pragma once
// Shared by the native backend's parts: the backend record, its windows and the helpers
// that answer scheme requests. The backend's own code only; the program sees
// native_backend.h.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/native/native_backend.h"

namespace morvask::shell::native {

inline constexpr const char* kAppOrigin = "app://localhost";
inline constexpr size_t kMaxCallBody = 512ull << 20;

struct NativeWindow;
class NativeBackend;

extern NativeBackend* g_backend;  // one backend per process; GTK callbacks find it here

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
                    const void* data, size_t size);
// The same, handing the answer's own buffer to the web view.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    AnswerBytes answer);
void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text);
// The part of "scheme://localhost/rest" after the host, from the first "/".
std::optional<std::string> target_of(const char* uri, std::string_view scheme);
bool is_web_link(std::string_view uri);
Bytes read_stream(GInputStream* stream);
void apply_application_look(const ShellConfig& config);

class NativeBackend : public WindowHost {
public:
    explicit NativeBackend(ShellApp& app, const NativeOptions& options) : app_(app), options_(options) {}

    int run();

    // ---- events from any thread ----
    bool emit(std::string_view label, std::string_view event, const std::string& payload_json);
    bool window_exists(std::string_view label);

    // ---- WindowHost (event-loop thread) ----
    Result<void> create_window(const WindowOptions& options) override;
    std::vector<std::string> window_labels() override;
    Result<WindowInfo> window_info(const std::string& label) override;
    Result<void> request_close(const std::string& label) override;
    Result<void> destroy(const std::string& label) override;
    Result<void> set_visible(const std::string& label, bool visible) override;
    Result<void> focus(const std::string& label) override;
    void show_dialog(const std::string& label, const DialogRequest& request,
                     std::function<void(Result<Json>)> done) override;
    void exit(int code) override;
    void restart() override;
    void post(std::function<void()> task) override;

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
    bool ask_page_to_close(NativeWindow& w);

    Result<void> make_window(const WindowOptions& options);
    void setup_context();
    static gboolean flush_events(gpointer self);
    void flush();
    static gint poll_and_note_work(GPollFD* fds, guint count, gint timeout);

    // scheme handlers
    static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_download_destination(WebKitDownload* download, gchar* suggested, gpointer self);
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

    std::string label_of(WebKitWebView* view);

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
    bool emit(std::string_view label, std::string_view event, const std::string& payload) override;
    bool window_exists(std::string_view label) override;

private:
    NativeBackend* backend_;  // lives until the process ends
};

}  // namespace morvask::shell::native
