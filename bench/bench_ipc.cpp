// IPC round trips and event throughput over both backends, reported as calls per second
// and events per second.
//   loopback: a keep-alive HTTP client posting to /ipc/<command>, and one event WebSocket;
//   native:   a page in a WebKitGTK window calling ipc:// in a loop and counting events
//             (needs a display: run under xvfb-run; skipped without one).

#include <benchmark/benchmark.h>
#include <brotli/encode.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "shell/loopback.h"
#include "shell/shell_app.h"

#ifdef MORVASK_BENCH_NATIVE
#include <webkit2/webkit2.h>

#include "shell/native/native_backend.h"
#endif

using namespace morvask;
using namespace morvask::shell;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

CommandTable bench_commands() {
    CommandTable table;
    table.add(sync_command("bench_echo", [](int value) { return value; }, arg<int>("value")));
    return table;
}

// A loopback backend on its own thread for the whole benchmark program.
struct LoopbackRig {
    ShellApp app;
    std::thread thread;
    std::string port, token;

    LoopbackRig() {
        ShellBuilder builder;
        builder.invoke_handler(bench_commands());
        ShellConfig config;
        WindowOptions main;
        main.label = "main";
        config.windows = {main};
        app = builder.build(config, app_capability());
        std::mutex m;
        std::condition_variable ready;
        std::string url;
        thread = std::thread([&] {
            LoopbackOptions options;
            options.announce = [&](const std::string& u) {
                std::lock_guard guard(m);
                url = u;
                ready.notify_all();
            };
            run_loopback(app, options);
        });
        std::unique_lock lock(m);
        ready.wait(lock, [&] { return !url.empty(); });
        std::smatch match;
        std::regex pattern(R"(:(\d+)/#token=([0-9a-f]+))");
        std::regex_search(url, match, pattern);
        port = match[1];
        token = match[2];
    }
    ~LoopbackRig() {
        if (app.services->windows) app.services->windows->exit(0);
        thread.join();
    }
};

LoopbackRig& rig() {
    static LoopbackRig instance;
    return instance;
}

void BM_LoopbackRoundTrip(benchmark::State& state) {
    LoopbackRig& r = rig();
    boost::asio::io_context ioc;
    tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    stream.connect(resolver.resolve("127.0.0.1", r.port));
    beast::flat_buffer buffer;
    http::request<http::string_body> request(http::verb::post, "/ipc/bench_echo", 11);
    request.set(http::field::host, "127.0.0.1:" + r.port);
    request.set("X-Ipc-Token", r.token);
    request.set("X-Ipc-Window", "main");
    request.set(http::field::content_type, "application/json");
    request.body() = R"({"value":42})";
    request.prepare_payload();
    for (auto _ : state) {
        http::write(stream, request);
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        if (response.body() != "42") state.SkipWithError("wrong answer");
    }
    state.counters["calls_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopbackRoundTrip)->UseRealTime();

void BM_LoopbackEvents(benchmark::State& state) {
    LoopbackRig& r = rig();
    boost::asio::io_context ioc;
    tcp::resolver resolver(ioc);
    websocket::stream<tcp::socket> ws(ioc);
    boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", r.port));
    std::string origin = "http://127.0.0.1:" + r.port;
    ws.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& req) { req.set(http::field::origin, origin); }));
    ws.handshake("127.0.0.1:" + r.port, "/events?window=main&token=" + r.token);
    r.app.services->routes.listen("main", "bench-event", 1);
    const int batch = 1000;
    beast::flat_buffer buffer;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) r.app.handle().emit("bench-event", Json(i));
        for (int i = 0; i < batch;) {
            beast::error_code ec;
            ws.read(buffer, ec);
            if (ec == boost::asio::error::interrupted) continue;
            if (ec) {
                state.SkipWithError(ec.message().c_str());
                return;
            }
            buffer.consume(buffer.size());
            ++i;
        }
    }
    r.app.services->routes.unlisten("main", "bench-event", 1);
    state.counters["events_per_second"] =
        benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopbackEvents)->UseRealTime();

#ifdef MORVASK_BENCH_NATIVE

constexpr const char* kBenchPage = R"HTML(<!doctype html><html><head><title>idle</title></head><body><script>
window.runCalls = async (n) => {
  const t0 = performance.now();
  for (let i = 0; i < n; i++) {
    const r = await fetch("ipc://localhost/bench_echo", { method: "POST",
      headers: { "Content-Type": "application/json" }, body: JSON.stringify({ value: i }) });
    await r.json();
  }
  document.title = "calls:" + (performance.now() - t0);
};
window.countEvents = (n) => {
  let seen = 0;
  window.__MORVASK_IPC__.dispatch = (list) => { seen += list.length; if (seen >= n) document.title = "events:" + seen; };
  document.title = "listening";
};
</script></body></html>)HTML";

void BM_NativeRoundTripAndEvents(benchmark::State& state) {
    if (!native::display_available()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    static std::string key = "/index.html";
    static Bytes packed;
    std::string html = kBenchPage;
    size_t size = BrotliEncoderMaxCompressedSize(html.size()) + 16;
    packed.resize(size);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, html.size(),
                          reinterpret_cast<const uint8_t*>(html.data()), &size, packed.data());
    packed.resize(size);
    static EmbeddedFile file{key.data(), key.size(), packed.data(), packed.size(), html.size()};

    ShellBuilder builder;
    builder.invoke_handler(bench_commands());
    ShellConfig config;
    WindowOptions main;
    main.label = "main";
    main.url = "index.html";
    config.windows = {main};
    config.files = EmbeddedTable(&file, 1);
    static ShellApp app = builder.build(config, app_capability());

    static constexpr int calls = 2000, events = 20000;
    double call_ms = 0, event_seconds = 0;
    native::NativeOptions options;
    options.on_started = [&](native::NativeControl control) {
        WebKitWebView* view = control.web_view("main");
        auto title = [view] { const char* t = webkit_web_view_get_title(view); return std::string(t ? t : ""); };
        auto wait_for = [&](const std::string& prefix) {
            while (title().rfind(prefix, 0) != 0) g_main_context_iteration(nullptr, TRUE);
        };
        wait_for("idle");
        std::string script = "runCalls(" + std::to_string(calls) + ")";
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        wait_for("calls:");
        call_ms = std::stod(title().substr(6));
        script = "countEvents(" + std::to_string(events) + ")";
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        wait_for("listening");
        app.services->routes.listen("main", "bench-event", 1);
        auto t0 = std::chrono::steady_clock::now();
        std::thread emitter([] {
            for (int i = 0; i < events; ++i) app.handle().emit("bench-event", Json(i));
        });
        wait_for("events:");
        event_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        emitter.join();
        control.quit(0);
    };
    for (auto _ : state) native::run_native(app, options);
    state.counters["calls_per_second"] = calls / (call_ms / 1000.0);
    state.counters["events_per_second"] = events / event_seconds;
}
BENCHMARK(BM_NativeRoundTripAndEvents)->Iterations(1)->UseRealTime();

#endif

}  // namespace
