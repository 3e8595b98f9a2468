// The real front end in a native window (run under xvfb-run): the window keeps a minimum
// size and carries the application icon, and the settings page's check boxes and
// drop-downs are drawn dark like the page, also where GTK draws the drop-down's list.
// Screenshots are written to MORVASK_NATIVE_SHOTS (default: the system's temporary folder).

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/app_context.h"
#include "app/command_table.h"
#include "shell/native/native_backend.h"
#include "shell/plugins.h"
#include "shell/shell_app.h"
#include "native_test_support.h"

using namespace morvask;
using namespace morvask::shell;
using namespace morvask::shell::native_test;

namespace {

// Starts the script and returns without waiting; its result and errors are dropped. A script that
// has something to report sets document.title, which the caller polls.
void run_script(WebKitWebView* view, const char* script) {
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void poll(std::function<bool()> step, std::function<void()> done) {
    poll_every(100, std::move(step), std::move(done));
}

// Mean of (r + g + b) / 3 over a rectangle of an ARGB32 surface.
double mean_brightness(cairo_surface_t* surface, int x, int y, int w, int h) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    double sum = 0;
    int count = 0;
    // The rectangle is clipped to the surface, so no read falls outside its data: x = -2 with w =
    // 5 covers columns 0 to 2.
    for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
        for (int col = std::max(0, x); col < std::min(width, x + w); ++col) {
            uint32_t px = *reinterpret_cast<const uint32_t*>(data + row * stride + col * 4);
            sum += (((px >> 16) & 255) + ((px >> 8) & 255) + (px & 255)) / 3.0;
            ++count;
        }
    return count ? sum / count : -1;
}

// What GTK paints behind a drop-down list and its entries.
double menu_brightness() {
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    // Index -1 means the element appended last, so each class or name has to be set right after
    // its own append.
    gtk_widget_path_iter_add_class(path, -1, "popup");
    gtk_widget_path_append_type(path, GTK_TYPE_MENU);
    gtk_widget_path_iter_set_object_name(path, -1, "menu");
    GtkStyleContext* context = gtk_style_context_new();
    gtk_style_context_set_path(context, path);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    gtk_render_background(context, cr, 0, 0, 16, 16);
    cairo_destroy(cr);
    double brightness = mean_brightness(surface, 0, 0, 16, 16);
    cairo_surface_destroy(surface);
    g_object_unref(context);
    gtk_widget_path_unref(path);
    return brightness;
}

// In page pixels from the top left of the viewport, as the page script measures them. They are
// used unchanged as positions in the snapshot of the visible region, which assumes a scale factor
// of 1.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

}  // namespace

TEST(NativeLook, TheMainWindowHasItsIconAMinimumSizeAndDarkControls) {
    if (!native::display_available())
        GTEST_SKIP() << "no display can be opened: run this suite under xvfb-run (package xvfb)";

    char data_dir[] = "/tmp/morvask-native-look-XXXXXX";
    ASSERT_TRUE(mkdtemp(data_dir));
    const char* shots_env = std::getenv("MORVASK_NATIVE_SHOTS");
    // The screenshot goes outside data_dir, so it is still there to look at after the clean-up at
    // the end.
    std::filesystem::path shots = shots_env ? shots_env : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(shots);

    app::AppContext context = app::build_app_context();
    ShellBuilder builder;
    builder.invoke_handler(app::build_command_table());
    builder.app_data_dir([dir = std::string(data_dir)]() -> Result<std::filesystem::path> { return std::filesystem::path(dir); });
    ShellApp app = builder.build(context.config, context.capability);

    int icon_size = 0;
    int shrunk_width = 0, shrunk_height = 0;
    Rect checkbox, select;
    double checkbox_brightness = -1, select_brightness = -1, list_brightness = -1;
    std::string layout;

    native::NativeOptions options;
    options.on_started = [&](native::NativeControl control) {
        g_control = control;
        GtkWindow* window = control.window("main");
        WebKitWebView* view = control.web_view("main");
        // The caller owns the list but not the pixbufs in it, so only the list is freed. With no
        // icons the list is null and icon_size stays 0, which fails the check below.
        GList* icons = gtk_window_get_default_icon_list();
        if (icons) icon_size = gdk_pixbuf_get_width(GDK_PIXBUF(icons->data));
        g_list_free(icons);
        list_brightness = menu_brightness();

        // Asks for less than the minimum. The resize takes effect through the event loop, so the
        // size is read only after the sixth poll call, and the window should then still be at
        // least 960 by 600.
        gtk_window_resize(window, 320, 200);
        auto waited = std::make_shared<int>(0);
        poll([waited] { return ++*waited > 5; }, [&, window, view] {
            gtk_window_get_size(window, &shrunk_width, &shrunk_height);
            gtk_window_resize(window, 1353, 838);
            // To the settings page, then measure where its first check box and drop-down are.
            poll([view] {
                     run_script(view,
                                "(() => { const b = [...document.querySelectorAll('button')]"
                                ".find((e) => e.textContent.trim().startsWith('Settings')); if (b) b.click();"
                                " const c = document.querySelector('input[type=checkbox]:not(:disabled)');"
                                " const s = document.querySelector('select');"
                                " if (!c || !s) return;"
                                " const r = (e) => { const q = e.getBoundingClientRect();"
                                " return [q.x, q.y, q.width, q.height].map(Math.round).join(','); };"
                                " document.title = 'layout:' + r(c) + ':' + r(s); })()");
                     return title_of(view).rfind("layout:", 0) == 0;
                 },
                 [&, view] {
                     layout = title_of(view);
                     // For example "layout:20,300,16,16:400,296,120,28" gives a 16 by 16 check box
                     // at 20, 300 and a 120 by 28 drop-down at 400, 296. The script rounds the
                     // values, so %d can read them.
                     std::sscanf(layout.c_str(), "layout:%d,%d,%d,%d:%d,%d,%d,%d", &checkbox.x, &checkbox.y,
                                 &checkbox.w, &checkbox.h, &select.x, &select.y, &select.w, &select.h);
                     webkit_web_view_get_snapshot(
                         view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                         +[](GObject* source, GAsyncResult* result, gpointer raw) {
                             auto* step = static_cast<std::function<void(cairo_surface_t*)>*>(raw);
                             cairo_surface_t* surface =
                                 webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                             (*step)(surface);
                             if (surface) cairo_surface_destroy(surface);
                             delete step;
                         },
                         new std::function<void(cairo_surface_t*)>([&](cairo_surface_t* surface) {
                             if (surface) {
                                 cairo_surface_write_to_png(surface, (shots / "native-settings.png").c_str());
                                 // Measured a little inside the edges so that the border does not
                                 // count: a 16 by 16 check box is averaged over 14 by 14 pixels.
                                 checkbox_brightness = mean_brightness(surface, checkbox.x + 1, checkbox.y + 1,
                                                                       checkbox.w - 2, checkbox.h - 2);
                                 select_brightness = mean_brightness(surface, select.x + 2, select.y + 2,
                                                                     select.w - 4, select.h - 4);
                             }
                             // Outside the null check, so the run also ends when the snapshot
                             // fails. The global is used because the control parameter of
                             // on_started is gone by now.
                             g_control.quit(0);
                         }));
                 });
        });
    };
    EXPECT_EQ(native::run_native(app, options), 0);

    EXPECT_GE(icon_size, 16) << "the window has no icon";
    EXPECT_GE(shrunk_width, 960);
    EXPECT_GE(shrunk_height, 600);
    // Stops here if the controls were not measured. A width above 4 also leaves at least one
    // column once the edges are taken off.
    ASSERT_GT(checkbox.w, 4) << layout;
    ASSERT_GT(select.w, 4) << layout;
    // The page's background is near black; a light control would be far above these.
    EXPECT_LT(checkbox_brightness, 110) << "check box drawn light; see " << (shots / "native-settings.png");
    EXPECT_LT(select_brightness, 110) << "drop-down drawn light; see " << (shots / "native-settings.png");
    EXPECT_LT(list_brightness, 110) << "GTK draws the drop-down's list light";
    std::filesystem::remove_all(data_dir);
}
