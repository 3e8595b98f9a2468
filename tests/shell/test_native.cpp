// The native backend in a real GTK + WebKitGTK window (run under xvfb-run): the page is
// served from memory, a command round-trips over ipc://, events reach the page, a second
// window gets the requested geometry, and a link with target "_blank" is not followed.

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/command_table.h"
#include "shell/native/native_backend.h"
#include "shell/plugins.h"
#include "shell/shell_app.h"
#include "native_test_support.h"

using namespace morvask;
using namespace morvask::shell;
using namespace morvask::shell::native_test;

namespace {

// The page reports to the test through document.title alone, which the test polls. A query with
// window=bothost selects the timer count; other windows make the calls. The listen call is awaited
// before the "answer:" title is set, so by the time the test sees that title the page has its
// reply to the listen call and events can be sent. Each dispatched payload is appended, so the
// title also shows the order of arrival.
const char* kPage = R"HTML(<!doctype html>
<html><head><title>loading</title>
<style>html,body{margin:0;height:100%;background:#00ff00}</style></head>
<body>
<a id="blank" href="https://example.com/elsewhere" target="_blank">out</a>
<script>
if (location.search.includes("window=bothost")) {
  // A hidden window's timers must keep their pace (the bot host runs hidden).
  let ticks = 0;
  const start = performance.now();
  const id = setInterval(() => {
    ticks++;
    if (performance.now() - start > 1000) { clearInterval(id); document.title = "ticks:" + ticks + ":" + document.visibilityState; }
  }, 10);
} else (async () => {
  const bridge = window.__MORVASK_IPC__;
  const events = [];
  bridge.dispatch = (list) => { for (const m of list) events.push(m.payload); document.title = "events:" + events.join(","); };
  const post = (cmd, body, type) => fetch("ipc://localhost/" + encodeURIComponent(cmd), {
    method: "POST", headers: { "Content-Type": type }, body });
  try {
    const r = await post("echo_plus_one", JSON.stringify({ value: 41 }), "application/json");
    const raw = await post("reverse_bytes", new Uint8Array([1, 2, 3]), "application/octet-stream");
    const bytes = Array.from(new Uint8Array(await raw.arrayBuffer()));
    const missing = await post("NOPE", "{}", "application/json");
    await post("plugin:event|listen", JSON.stringify({ event: "probe", handler: 1 }), "application/json");
    document.title = "answer:" + r.status + ":" + (await r.json()) + ":" + bytes.join("") + ":" +
      missing.status + ":" + (await missing.json()) + ":" + bridge.label;
  } catch (e) {
    document.title = "failed:" + e;
  }
})();
</script></body></html>)HTML";

// Owns the file name and the compressed bytes that file points into. A copy would still point at
// the first object's storage, so keep one instance in place for as long as the app may serve from
// it.
struct EmbeddedPage {
    std::string key = "/index.html";
    Bytes packed;
    EmbeddedFile file{};

    EmbeddedPage() {
        std::string html = kPage;
        // size is used both ways: it goes into the encoder as the room available and comes back as
        // the compressed length, to which the second resize trims the buffer.
        size_t size = BrotliEncoderMaxCompressedSize(html.size()) + 16;
        packed.resize(size);
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, html.size(),
                              reinterpret_cast<const uint8_t*>(html.data()), &size, packed.data());
        packed.resize(size);
        // Filled in last, once packed has its final length, because a later resize could move the
        // bytes. The local html may go away: only its length is kept, as the unpacked size.
        file = {key.data(), key.size(), packed.data(), packed.size(), html.size()};
    }
};

void poll(std::function<bool()> step, std::function<void()> done) {
    poll_every(50, std::move(step), std::move(done));
}

// Sends a command as if the main window had called it, without going through a page. The responder
// writes into a local by reference, so this fits only commands that answer before route returns.
// Without an answer the caller gets a default Answer.
Answer route_call(ShellApp& app, const std::string& name, const std::string& json) {
    Answer result;
    Request request{name, RequestBody::json(json), WindowRef{"main", app.handle()},
                    std::make_shared<Responder>([&result](Answer a) { result = std::move(a); })};
    app.route(request);
    return result;
}

}  // namespace

// The steps are nested callbacks: the done part of each poll starts the next step, and the
// innermost one quits. They only record what they see in the locals below; most expectations are
// checked after run_native has returned.
TEST(NativeBackend, ServesThePageRoundTripsCallsAndOpensWindowsWhereAsked) {
    if (!native::display_available())
        GTEST_SKIP() << "no display can be opened: run this suite under xvfb-run (package xvfb)";

    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char data_dir[] = "/tmp/morvask-native-XXXXXX";
    ASSERT_TRUE(mkdtemp(data_dir));

    // Static, so the bytes outlive the app, whose file table is built from a pointer to them.
    static EmbeddedPage page;
    CommandTable table;
    table.add(sync_command("echo_plus_one", [](int value) { return value + 1; }, arg<int>("value")));
    table.add(sync_command(
        "reverse_bytes",
        [](const RequestBody& body) {
            // A body that is not raw gives an empty reply. For the bytes 1, 2, 3 the page gets 3,
            // 2, 1 back.
            Bytes bytes = body.is_raw() ? body.raw_bytes() : Bytes{};
            return RawBytes{Bytes(bytes.rbegin(), bytes.rend())};
        },
        raw_body()));
    std::vector<std::string> opened_urls;
    Plugin opener = opener_plugin();
    // Replaces the command that would open a link with one that only records the address, while
    // the rest of the plugin stays in use. NativeOptions::open_url below records into the same
    // list with a "policy:" prefix, so the two routes can be told apart.
    opener.add_commands = [&opened_urls](CommandTable& t) {
        t.add(sync_command(
            "plugin:opener|open_url", [&opened_urls](const std::string& url) { opened_urls.push_back(url); },
            arg<std::string>("url")));
    };

    ShellBuilder builder;
    builder.plugin(opener).invoke_handler(std::move(table));
    builder.app_data_dir([dir = std::string(data_dir)]() -> Result<std::filesystem::path> { return std::filesystem::path(dir); });
    ShellConfig config;
    WindowOptions main;
    main.label = "main";
    main.url = "index.html";
    main.title = "Tessaril";
    main.width = 640;
    main.height = 400;
    config.windows = {main};
    config.files = EmbeddedTable(&page.file, 1);
    ShellApp app = builder.build(config, app_capability());

    // Written by the callbacks and read after the run. A step that was not reached leaves its
    // value empty or zero, which fails the matching expectation.
    std::string answer_title, event_title, snapshot_path = std::string(data_dir) + "/main.png";
    uint32_t centre_pixel = 0;
    Json palette_size, palette_position;
    std::string main_uri_after_click;
    std::vector<std::string> labels_after_click;
    std::string hidden_title, hidden_visible;

    native::NativeOptions options;
    options.open_url = [&opened_urls](const std::string& url) { opened_urls.push_back("policy:" + url); };
    options.on_started = [&](native::NativeControl control) {
        g_control = control;
        WebKitWebView* view = control.web_view("main");
        // view is captured by value because it is a local of on_started, which has returned by the
        // time the later polls run; the test's own locals outlast the run and go by reference.
        // "failed:" also ends the wait, so a script error shows up in the title comparison.
        poll([&, view] { return title_of(view).rfind("answer:", 0) == 0 || title_of(view).rfind("failed:", 0) == 0; },
             [&, control, view] {
                 answer_title = title_of(view);
                 app.handle().emit_to("main", "probe", Json(7));
                 // No palette window exists yet, and the main page must not see this event. If it
                 // did, the title would read "events:7,8,9" and the poll below would not match.
                 app.handle().emit_to("palette", "probe", Json(8));
                 app.handle().emit("probe", Json(9));
                 poll([view] { return title_of(view) == "events:7,9"; }, [&, control, view] {
                     event_title = title_of(view);
                     // A screenshot of the window's page, rendered from the embedded file.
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
                         new std::function<void(cairo_surface_t*)>([&, control, view](cairo_surface_t* surface) {
                             if (surface) {
                                 cairo_surface_flush(surface);
                                 cairo_surface_write_to_png(surface, snapshot_path.c_str());
                                 int w = cairo_image_surface_get_width(surface);
                                 int h = cairo_image_surface_get_height(surface);
                                 int stride = cairo_image_surface_get_stride(surface);
                                 const unsigned char* data = cairo_image_surface_get_data(surface);
                                 // The stride is in bytes and a pixel takes four. In a 640 by 400
                                 // surface this reads row 200, column 320. Read as a 32-bit number
                                 // the pixel is ARGB, so opaque green is 0xFF00FF00.
                                 centre_pixel = *reinterpret_cast<const uint32_t*>(data + (h / 2) * stride + (w / 2) * 4);
                             }
                             // A second window through the window API, at the requested place.
                             Answer created = route_call(
                                 app, "plugin:webview|create_webview_window",
                                 R"({"options":{"label":"palette","url":"/?window=palette","title":"ZPK Palette","width":400,"height":300,"x":50,"y":60,"minWidth":300,"minHeight":300}})");
                             EXPECT_EQ(created.json, "null") << created.json;
                             // Asks again until the window system has applied the geometry. Only
                             // width and x end the wait; height and y come from the same last
                             // answers and are compared at the end.
                             poll([&] {
                                      Answer size = route_call(app, "plugin:window|outer_size", R"({"label":"palette"})");
                                      Answer pos = route_call(app, "plugin:window|outer_position", R"({"label":"palette"})");
                                      if (size.kind != AnswerKind::json || pos.kind != AnswerKind::json) return false;
                                      palette_size = Json::parse(size.json);
                                      palette_position = Json::parse(pos.json);
                                      return palette_size["width"] == 400 && palette_position["x"] == 50;
                                  },
                                  [&, control, view] {
                                      const char* script = "document.getElementById('blank').click()";
                                      webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr,
                                                                          nullptr, nullptr, nullptr);
                                      // Waiting for the first address before starting the
                                      // navigation fixes the order of the two entries in
                                      // opened_urls.
                                      poll([&] { return !opened_urls.empty(); }, [&, control, view] {
                                          // A page that tries to go to another origin stays where it is.
                                          webkit_web_view_evaluate_javascript(
                                              view, "location.href = 'https://example.com/away'", -1, nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
                                          // A refused navigation leaves nothing in the page to
                                          // wait for, so this lets a fixed number of tries pass:
                                          // the condition first holds on the 11th call. The count
                                          // is shared so that copies of the function advance the
                                          // same number.
                                          auto waited = std::make_shared<int>(0);
                                          poll([waited] { return ++*waited > 10; }, [&, control, view] {
                                          main_uri_after_click = webkit_web_view_get_uri(view);
                                          // Read before the bot-host window is created, so the
                                          // list shows whether the link click opened a window of
                                          // its own.
                                          labels_after_click = control.host().window_labels();
                                          Answer hidden = route_call(
                                              app, "plugin:webview|create_webview_window",
                                              R"({"options":{"label":"bot-host","url":"/?window=bothost","width":520,"height":160,"visible":false}})");
                                          EXPECT_EQ(hidden.json, "null") << hidden.json;
                                          WebKitWebView* bot = control.web_view("bot-host");
                                          poll([bot] { return title_of(bot).rfind("ticks:", 0) == 0; }, [&, control, bot] {
                                              hidden_title = title_of(bot);
                                              // Taken before quit, while the window still exists.
                                              // The answer is kept as JSON text, hence the
                                              // comparison with the string "false".
                                              hidden_visible = route_call(app, "plugin:window|is_visible", R"({"label":"bot-host"})").json;
                                              control.quit(0);
                                          });
                                          });
                                      });
                                  });
                         }));
                 });
             });
    };
    // Blocks until control.quit, which keeps the locals captured by reference alive for all the
    // callbacks.
    int code = native::run_native(app, options);
    EXPECT_EQ(code, 0);

    // In order: status 200, 41 + 1 = 42, the bytes 1, 2, 3 reversed and joined as 321, then status
    // 400 and the message for the unknown command, and the label of the window.
    EXPECT_EQ(answer_title, "answer:200:42:321:400:Command NOPE not found:main");
    EXPECT_EQ(event_title, "events:7,9") << "the palette's event is not the main window's";
    EXPECT_TRUE(std::filesystem::exists(snapshot_path));
    // The mask drops the alpha byte and leaves the page's background colour, #00ff00.
    EXPECT_EQ(centre_pixel & 0xFFFFFF, 0x00FF00u) << std::hex << centre_pixel;
    EXPECT_EQ(palette_size, Json::parse(R"({"width":400,"height":300})"));
    EXPECT_EQ(palette_position, Json::parse(R"({"x":50,"y":60})"));
    EXPECT_EQ(main_uri_after_click, "app://localhost/index.html");
    EXPECT_EQ(labels_after_click, (std::vector<std::string>{"main", "palette"}));
    // The "_blank" link went through the opener's page script; the navigation away was
    // refused by the web view and handed to the desktop instead.
    EXPECT_EQ(opened_urls,
              (std::vector<std::string>{"https://example.com/elsewhere", "policy:https://example.com/away"}));
    EXPECT_EQ(hidden_visible, "false");
    // "ticks:" is six characters long. For "ticks:98:visible" atoi starts at the 9 and stops at
    // the colon, giving 98; an empty title gives 0.
    int ticks = hidden_title.size() > 6 ? std::atoi(hidden_title.c_str() + 6) : 0;
    // A 10 ms timer can fire about 100 times in the second measured, while one slowed to once a
    // second would give one or two. 40 leaves room for a slow machine.
    EXPECT_GT(ticks, 40) << "timers of a hidden window are not throttled: " << hidden_title;
    std::filesystem::remove_all(data_dir);
}
