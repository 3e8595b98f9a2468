/*
 * Carries the GTK application from start-up to its exit code. run_native makes sure there is a
 * display, allocates a backend and calls run(), which publishes itself, builds the shared web
 * context, opens the configured windows and runs the set-up hook, in that order. It then turns
 * GLib's default main context until quit_ is set, raising run events as it goes. Signals from the
 * system reach that loop as posted tasks, and downloads started by pages are steered into the
 * application's download folder. NativeControl forwards to the same backend through an untyped
 * pointer.
 */
#include "shell/native/native_backend.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <thread>

#include "base/log.h"
#include "platform/process.h"
#include "shell/native/native_internal.h"
#include "shell/plugins.h"
#include "shell/termination.h"

namespace morvask::shell::native {

// Null until run() sets it. GLib's poll function takes no user data, so poll_and_note_work can
// reach the backend only through this.
NativeBackend* g_backend = nullptr;

// The desktop's theme may be light; the application is dark throughout, so what GTK draws
// for the pages (drop-down lists, dialogs) follows the dark variant.
void apply_application_look(const ShellConfig& config) {
    // Desktops match windows to their launcher entry by these names, so they are set before the
    // first window is made.
    g_set_prgname(config.identifier.c_str());
    gdk_set_program_class(config.identifier.c_str());
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (config.icon.empty()) return;
    std::optional<Result<ServedFile>> file = serve_embedded(config.files, config.icon);
    // Two layers are tested: the optional is empty when nothing is served under that name, and the
    // inner result can hold an error. Both leave the default icon alone.
    if (!file || !*file) {
        log_line("[IPC] ", "window icon " + config.icon + " is not among the embedded files");
        return;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    const Bytes& bytes = (*file)->body;
    if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) && gdk_pixbuf_loader_close(loader, &error)) {
        // The pixbuf is borrowed from the loader and GTK takes its own reference, so only the
        // loader is released below.
        gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader));
    } else {
        // A loader must be closed before its last reference goes, also after a failed write.
        // Passing nullptr keeps the first error for the log line.
        gdk_pixbuf_loader_close(loader, nullptr);
        log_line("[IPC] ", "window icon " + config.icon + " unreadable: " + (error ? error->message : "unknown"));
    }
    if (error) g_error_free(error);
    g_object_unref(loader);
}

void NativeBackend::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(&NativeBackend::on_download_destination), self);
}

// Page downloads (saved recordings, reports) go to the same download folder the front end is
// told about, under a fresh name, never over an existing file.
gboolean NativeBackend::on_download_destination(WebKitDownload* download, gchar* suggested, gpointer self) {
    auto* backend = static_cast<NativeBackend*>(self);
    const std::filesystem::path folder = backend->app_.services->bases.download;
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so the comma expression
    // tests the error code and not the return value.
    if (folder.empty() || (std::filesystem::create_directories(folder, ec), ec)) {
        log_line("[IPC] ", "download refused: no download folder");
        webkit_download_cancel(download);
        return TRUE;
    }
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    const std::filesystem::path target = download_destination(folder, suggested ? suggested : "", [](const std::filesystem::path& p) {
        std::error_code e;
        return std::filesystem::exists(std::filesystem::symlink_status(p, e));
    });
    gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // Backs up the name check above: if a file appears under that name in the meantime, the
    // download fails instead of replacing it.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    // TRUE tells WebKit that the destination has been dealt with, here as in the cancelled cases.
    return TRUE;
}

void NativeBackend::setup_context() {
    apply_application_look(app_.services->config);
    std::filesystem::path data;
    // Without a data directory the path stays empty and the ephemeral manager is used, so nothing
    // the pages store outlasts the process.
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
    // The handlers get a bare this with no destroy notifier, which relies on the backend never
    // being freed.
    webkit_web_context_register_uri_scheme(context_, "app", &NativeBackend::on_app_scheme, this, nullptr);
    webkit_web_context_register_uri_scheme(context_, "ipc", &NativeBackend::on_ipc_scheme, this, nullptr);
    webkit_web_context_register_uri_scheme(context_, "asset", &NativeBackend::on_asset_scheme, this, nullptr);
    g_signal_connect(context_, "download-started", G_CALLBACK(&NativeBackend::on_download_started), this);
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
    // Features are matched by identifier, so a name the installed WebKit does not have is passed
    // over without an error.
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        std::string_view id = webkit_feature_get_identifier(feature);
        if (id == "HiddenPageDOMTimerThrottling" || id == "HiddenPageDOMTimerThrottlingAutoIncreases" ||
            id == "HiddenPageCSSAnimationSuspension")
            webkit_settings_set_feature_enabled(settings_, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

GPollFunc g_system_poll = nullptr;

// The loop waits idly only inside its poll; once the poll returns there is work to do.
gint NativeBackend::poll_and_note_work(GPollFD* fds, guint count, gint timeout) {
    gint ready = g_system_poll(fds, count, timeout);
    if (g_backend) g_backend->app_.run_event(RunEvent::new_events);
    return ready;
}

// Returns 1 when a configured window or the restart fails, 101 when the set-up hook fails, and
// otherwise exit_code_.
int NativeBackend::run() {
    g_backend = this;
    // The window host and the event sink are in place before the set-up hook runs, so the hook can
    // already use both.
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
    // The signal callback only posts; the work itself runs on the event loop. exit(0) here is the
    // backend's member, which lets the loop end normally, not the C library function.
    end_on_termination_signals([this] {
        post([this] {
            app_.run_event(RunEvent::exit_requested);
            exit(0);
        });
    });
    if (options_.on_started) options_.on_started(NativeControl{this});

    // The original poll must be saved before the replacement goes in, because poll_and_note_work
    // calls through it.
    g_system_poll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, &NativeBackend::poll_and_note_work);
    while (!quit_) {
        // TRUE blocks until a source is ready, so a change to quit_ is noticed only once the
        // current iteration ends.
        g_main_context_iteration(nullptr, TRUE);
        app_.run_event(RunEvent::main_events_cleared);
    }
    termination_stop_done();
    app_.run_event(RunEvent::exit);
    // From here emit() returns false to threads that are still running.
    stopped_ = true;
    if (restart_) {
        // Comes back only on failure, hence the log line and the error code after it.
        platform::restart_current_process();
        log_line("[IPC] ", "restart failed");
        return 1;
    }
    return exit_code_;
}

WebKitWebView* NativeControl::web_view(const std::string& label) const {
    return static_cast<NativeBackend*>(backend)->view_of(label);
}

GtkWindow* NativeControl::window(const std::string& label) const {
    return static_cast<NativeBackend*>(backend)->window_of(label);
}

void NativeControl::quit(int code) const { static_cast<NativeBackend*>(backend)->exit(code); }

WindowHost& NativeControl::host() const { return *static_cast<NativeBackend*>(backend); }

bool display_available() {
    // Worked out once per process, so later changes to the environment have no effect. A variable
    // set to an empty string counts as unset. The GTK initialisation done here is what
    // setup_context later depends on.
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
            // The thread owns a copy of the URL, since the reference may end with this call, and
            // it is detached so that the UI thread does not wait for the desktop.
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

// C linkage keeps the symbol unmangled: the loader looks both entry points up by these exact
// names, so renaming one means changing its dlsym string too.
extern "C" __attribute__((visibility("default"))) int morvask_native_run(morvask::shell::ShellApp* app,
                                                                         const morvask::shell::native::NativeOptions* options) {
    return morvask::shell::native::run_native(*app, *options);
}
#endif
