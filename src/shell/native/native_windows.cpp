// The native backend's windows: one GTK window with one web view per label, their
// signals, and the dialogs shown over them.
#include <filesystem>

#include "shell/native/native_internal.h"

namespace morvask::shell::native {

// Both outcomes are announced to the application: a refused window emits "window-creation-failed"
// with the error, and the same error still goes back to the caller. "window-created" is sent only
// after make_window has registered the window and started its page load, so a listener can already
// look the label up.
Result<void> NativeBackend::create_window(const WindowOptions& options) {
    Result<void> made = make_window(options);
    if (!made) {
        app_.handle().emit("window-creation-failed", Json{{"label", options.label}, {"error", made.error()}});
        return made;
    }
    app_.handle().emit("window-created", Json{{"label", options.label}});
    return {};
}

// windows_ is read here without a lock, while the parallel set labels_ is changed under
// labels_mutex_. Like the GTK calls around it, this belongs on the event-loop thread.
std::vector<std::string> NativeBackend::window_labels() {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    return labels;
}

// Positions and sizes are reported in physical pixels: GTK's logical values are multiplied by the
// scale factor, so an 800 by 600 window at scale 2 gives an inner size of 1600 by 1200.
Result<WindowInfo> NativeBackend::window_info(const std::string& label) {
    NativeWindow* w = find(label);
    if (!w) return make_error("window not found: " + label);
    GtkWindow* win = GTK_WINDOW(w->window);
    WindowInfo info;
    info.label = label;
    // GTK returns null for a window without a title, and a std::string must not be built from
    // null.
    info.title = gtk_window_get_title(win) ? gtk_window_get_title(win) : "";
    int scale = gtk_widget_get_scale_factor(w->window);
    info.scale_factor = scale;
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(win, &x, &y);
    gtk_window_get_size(win, &width, &height);
    info.inner_size = {int64_t(width) * scale, int64_t(height) * scale};
    info.outer_position = {int64_t(x) * scale, int64_t(y) * scale};
    // Until the window is realized it has no GdkWindow, so the outer size falls back to the inner
    // one. Once there is one, the frame extents below replace both outer values and take in the
    // decorations.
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

// Success means the request was handled, not that the window is gone: a page that listens for the
// request is asked and the window stays open. Without such a listener the window is destroyed at
// once.
Result<void> NativeBackend::request_close(const std::string& label) {
    NativeWindow* w = find(label);
    if (!w) return make_error("window not found: " + label);
    if (!ask_page_to_close(*w)) gtk_widget_destroy(w->window);
    return {};
}

Result<void> NativeBackend::destroy(const std::string& label) {
    NativeWindow* w = find(label);
    if (!w) return make_error("window not found: " + label);
    // This skips the question that request_close puts to the page. on_destroy runs inside the call
    // and frees the NativeWindow, so w must not be used afterwards.
    gtk_widget_destroy(w->window);
    return {};
}

Result<void> NativeBackend::set_visible(const std::string& label, bool visible) {
    NativeWindow* w = find(label);
    if (!w) return make_error("window not found: " + label);
    if (visible)
        gtk_widget_show_all(w->window);
    else
        gtk_widget_hide(w->window);
    return {};
}

Result<void> NativeBackend::focus(const std::string& label) {
    NativeWindow* w = find(label);
    if (!w) return make_error("window not found: " + label);
    // Presenting also shows a window that was hidden, besides raising it.
    gtk_window_present(GTK_WINDOW(w->window));
    return {};
}

// Nothing is torn down here: the code is stored and the quit flag raised for the event loop to
// notice.
void NativeBackend::exit(int code) {
    exit_code_ = code;
    quit_ = true;
    // The flag is set before the wakeup, so a loop blocked in the default main context returns and
    // finds it already raised.
    g_main_context_wakeup(nullptr);
}

// Takes the same way out as exit, with restart_ marking the difference; exit_code_ is left as it
// was.
void NativeBackend::restart() {
    restart_ = true;
    quit_ = true;
    g_main_context_wakeup(nullptr);
}

// Hands a task to the event loop from whichever thread calls, since GLib allows sources to be
// added from other threads. The task is moved to the heap because it has to outlive this call, and
// it runs ahead of ordinary idle work.
void NativeBackend::post(std::function<void()> task) {
    auto* copy = new std::function<void()>(std::move(task));
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, +[](gpointer raw) -> gboolean {
        // Takes ownership of the heap copy back, so it is freed after its single run; the source
        // has no destroy callback that would do it.
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(raw));
        (*f)();
        // Keeping the source would run it again with a pointer that has just been freed.
        return G_SOURCE_REMOVE;
    }, copy, nullptr);
}

// Returns true when the page has been asked and the close must be held back, false when nothing
// listens and the caller should let the window go. request_close and on_delete both rely on that
// meaning.
bool NativeBackend::ask_page_to_close(NativeWindow& w) {
    if (!app_.services->routes.listens(w.label, "window-close-requested")) return false;
    app_.handle().emit_to(w.label, "window-close-requested", Json{{"label", w.label}});
    app_.window_event(w.label, {WindowEventKind::close_requested, Json::object()});
    return true;
}

// Finds the window by comparing view pointers. An empty result means the view is not registered,
// which cannot be confused with a real window because make_window refuses empty labels.
std::string NativeBackend::label_of(WebKitWebView* view) {
    for (const auto& [label, window] : windows_)
        if (window->view == view) return label;
    return {};
}

// Our pages only: a navigation to another origin is refused, and a web, mail or phone
// link the user followed goes to the system's handler instead.
gboolean NativeBackend::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
    // Other decisions, such as those about responses, are left to WebKit's default handling by
    // returning FALSE.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* backend = static_cast<NativeBackend*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view target(uri ? uri : "");
    // The slash is part of the comparison so that a longer host name that merely begins with our
    // origin does not match; the bare origin is therefore tested separately. A null address
    // becomes an empty string and matches none of these.
    bool own = target.rfind(std::string(kAppOrigin) + "/", 0) == 0 || target == kAppOrigin ||
               target.rfind("about:", 0) == 0 || target.rfind("data:", 0) == 0 || target.rfind("blob:", 0) == 0;
    // Only navigation inside the existing view passes. A request for a new window falls through
    // and is ignored even for our own pages, so each window keeps its one view.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) return FALSE;
    webkit_policy_decision_ignore(decision);
    // A gesture is required so that a script cannot open outside links by itself. The opener is
    // optional, and without it the link is just dropped.
    if (is_web_link(target) && webkit_navigation_action_is_user_gesture(action) && backend->options_.open_url)
        backend->options_.open_url(std::string(target));
    return TRUE;
}

// Returning null tells WebKit that no view was made, so a page's attempt to open a window yields
// nothing.
GtkWidget* NativeBackend::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean NativeBackend::on_delete(GtkWidget*, GdkEvent*, gpointer raw) {
    auto* w = static_cast<NativeWindow*>(raw);
    // TRUE stops GTK's default handling, which would destroy the window, while the page decides.
    // FALSE lets the destruction proceed to on_destroy.
    return g_backend && g_backend->ask_page_to_close(*w) ? TRUE : FALSE;
}

void NativeBackend::on_destroy(GtkWidget*, gpointer raw) {
    auto* w = static_cast<NativeWindow*>(raw);
    NativeBackend* backend = g_backend;
    // The name is copied because it is needed for the lookup, the erasures and both events,
    // independently of the object that holds it.
    std::string label = w->label;
    {
        std::lock_guard guard(backend->labels_mutex_);
        backend->labels_.erase(label);
    }
    auto it = backend->windows_.find(label);
    // Holds the removed NativeWindow until the function returns: the events below find the label
    // already absent from windows_, while w is still valid memory.
    std::unique_ptr<NativeWindow> gone;
    // The pointer is compared as well as the label, so that an entry holding a different window is
    // left alone.
    if (it != backend->windows_.end() && it->second.get() == w) {
        gone = std::move(it->second);
        backend->windows_.erase(it);
    }
    // The events go out before the check for remaining windows, so a handler that creates a new
    // window during these calls keeps the application running.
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
    // FALSE lets GTK carry on with its own focus handling.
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
    // Null means the drop carried no list of URIs, for example plain text, and there is nothing to
    // report.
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
    // The position stays in GTK's logical coordinates, unlike the values of window_info, which are
    // multiplied by the scale factor.
    Json payload = {{"paths", paths}, {"position", {{"x", x}, {"y", y}}}};
    g_backend->app_.window_event(w->label, {WindowEventKind::drag_drop, payload});
    g_backend->app_.handle().emit_to(w->label, "drag-drop", payload);
}

// Checks the label and address before creating any GTK object, so a refusal leaves nothing to
// undo. After that the order is build, connect signals, register, load, show.
Result<void> NativeBackend::make_window(const WindowOptions& o) {
    if (o.label.empty() || !check_event_name(o.label).ok()) return make_error("invalid window label: " + o.label);
    if (windows_.count(o.label)) return make_error("a window with label `" + o.label + "` already exists");
    std::string url = o.url;
    // An address outside our origin must be a relative path. Leading slashes are stripped and one
    // is put back, so "settings.html" and "//settings.html" both become the origin followed by
    // "/settings.html"; an empty address becomes the origin's root.
    if (url.rfind(std::string(kAppOrigin) + "/", 0) != 0) {
        if (url.find("://") != std::string::npos || url.rfind("data:", 0) == 0 || url.rfind("javascript:", 0) == 0)
            return make_error("a window shows only the application's own pages: " + url);
        while (!url.empty() && url.front() == '/') url.erase(0, 1);
        url = std::string(kAppOrigin) + "/" + url;
    }

    auto window = std::make_unique<NativeWindow>();
    // The raw pointer goes to the signal handlers. It stays valid when the unique_ptr is moved
    // into windows_, because only the ownership moves and not the object.
    NativeWindow* w = window.get();
    w->label = o.label;
    w->options = o;
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(w->window);
    gtk_window_set_title(win, o.title.c_str());
    gtk_window_set_default_size(win, static_cast<int>(o.width), static_cast<int>(o.height));
    // One minimum may be given without the other: a minWidth of 400 alone gives 400 by 0, which
    // leaves the height unrestricted.
    if (o.minWidth || o.minHeight) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(o.minWidth.value_or(0));
        hints.min_height = static_cast<int>(o.minHeight.value_or(0));
        gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    // A position counts only when both coordinates are given; otherwise placement is left to the
    // window manager.
    if (o.x && o.y) gtk_window_move(win, static_cast<int>(*o.x), static_cast<int>(*o.y));
    gtk_window_set_resizable(win, o.resizable);
    gtk_window_set_decorated(win, o.decorations);
    gtk_window_set_focus_on_map(win, o.focus);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = page_init_script(app_, o.label, "native");
    // Injection at document start makes the script run before the page's own scripts, and the
    // top-frame setting keeps it out of embedded frames.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    // The view is built through g_object_new because the context, content manager and policies can
    // be set only at construction. context_ and settings_ are shared by all windows made here,
    // while the content manager is separate because its script carries the label.
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings_,
                                           "user-content-manager", content, "website-policies", policies, nullptr));
    // The view holds its own references, so the ones from creation are given up here.
    g_object_unref(content);
    g_object_unref(policies);
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

    // The first two handlers receive the backend, the rest this window's NativeWindow. Each must
    // cast its last argument to the matching type.
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(&NativeBackend::on_decide_policy), this);
    g_signal_connect(w->view, "create", G_CALLBACK(&NativeBackend::on_create), this);
    g_signal_connect(w->view, "drag-data-received", G_CALLBACK(&NativeBackend::on_drag_data), w);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(&NativeBackend::on_delete), w);
    g_signal_connect(w->window, "destroy", G_CALLBACK(&NativeBackend::on_destroy), w);
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(&NativeBackend::on_focus_in), w);
    g_signal_connect(w->window, "focus-out-event", G_CALLBACK(&NativeBackend::on_focus_out), w);

    // Registration comes before loading, so label_of can already resolve the view when the page
    // makes its first request.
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
        // The view is marked visible so that only the top-level window is hidden. Realizing that
        // window gives it a GdkWindow without putting it on screen, so window_info can read its
        // frame.
        gtk_widget_show(GTK_WIDGET(w->view));
        gtk_widget_realize(w->window);
    }
    return {};
}

// Carries the callback and a copy of the request from show_dialog to the response handler, which
// runs after show_dialog has returned and the caller's request may be gone.
struct DialogJob {
    std::function<void(Result<Json>)> done;
    DialogRequest request;
};

// Returns as soon as the dialog is shown; the answer arrives later through done, on the event
// loop. An unknown label is no error: the dialog simply has no parent.
void NativeBackend::show_dialog(const std::string& label, const DialogRequest& r,
                                std::function<void(Result<Json>)> done) {
    NativeWindow* parent_window = find(label);
    GtkWindow* parent = parent_window ? GTK_WINDOW(parent_window->window) : nullptr;
    auto* job = new DialogJob{std::move(done), r};

    if (r.kind == DialogRequest::Kind::open || r.kind == DialogRequest::Kind::save) {
        // The directory option matters only for opening; a save request takes the save action
        // whatever it says.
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
            // The error_code form does not throw, and a path that cannot be examined counts as a
            // file. For a save, "/home/u/report.txt" then selects the folder "/home/u" and
            // suggests the name "report.txt"; an open dialog uses just the folder.
            if (std::filesystem::is_directory(p, ec)) {
                gtk_file_chooser_set_current_folder(fc, p.c_str());
            } else {
                if (p.has_parent_path()) gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
                if (r.kind == DialogRequest::Kind::save) gtk_file_chooser_set_current_name(fc, p.filename().c_str());
            }
        }
        g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer raw) {
                             std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(raw));
                             // Null stays the answer when the user cancels. An accepted open
                             // request with multiple set gives an array, even for one file;
                             // otherwise the answer is a single path string.
                             Json answer = nullptr;
                             if (response == GTK_RESPONSE_ACCEPT) {
                                 GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                                 Json list = Json::array();
                                 for (GSList* f = files; f; f = f->next) {
                                     // The JSON value copies the characters, so the GLib string
                                     // can be freed right away; the list nodes are freed after the
                                     // loop.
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

    // The level outranks the kind, so a question with level "warning" gets the warning type. With
    // any other level, a message is shown as information and the rest as a question.
    GtkMessageType type = r.level == "warning" ? GTK_MESSAGE_WARNING
                          : r.level == "error" ? GTK_MESSAGE_ERROR
                          : r.kind == DialogRequest::Kind::message ? GTK_MESSAGE_INFO
                                                                   : GTK_MESSAGE_QUESTION;
    // The message is passed as an argument to "%s", so percent signs in it are shown as they are
    // and not read as format codes.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                               GTK_BUTTONS_NONE, "%s", r.message.c_str());
    if (!r.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), r.title.c_str());
    if (r.kind == DialogRequest::Kind::message) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), r.ok_label.empty() ? "Ok" : r.ok_label.c_str(), GTK_RESPONSE_OK);
    } else {
        bool ask = r.kind == DialogRequest::Kind::ask;
        // A label from the request wins. Otherwise ask offers "No" and "Yes", and confirm offers
        // "Cancel" and "Ok".
        gtk_dialog_add_button(GTK_DIALOG(dialog),
                              !r.cancel_label.empty() ? r.cancel_label.c_str() : ask ? "No" : "Cancel",
                              GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), !r.ok_label.empty() ? r.ok_label.c_str() : ask ? "Yes" : "Ok",
                              GTK_RESPONSE_OK);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer raw) {
                         std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(raw));
                         gtk_widget_destroy(GTK_WIDGET(d));
                         // A message answers null whatever closed it. For a question only the OK
                         // response is true, so closing the dialog from its title bar counts as
                         // false.
                         if (job->request.kind == DialogRequest::Kind::message)
                             job->done(Json(nullptr));
                         else
                             job->done(Json(response == GTK_RESPONSE_OK));
                     }),
                     job);
    gtk_widget_show_all(dialog);
}

}  // namespace morvask::shell::native
