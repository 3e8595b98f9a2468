// IPC round trips and event throughput over both backends, reported as calls per second
// and events per second, and how a long command on one connection affects the others.
//   loopback: a keep-alive HTTP client posting to /ipc/<command>, and one event WebSocket;
//             a trivial call's median and p99 round trip against a bare echo server;
//             a trivial call's p99 latency and the heartbeat's longest gap, idle and while
//             convert_png_to_bmp runs in a loop on another connection;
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

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/command_table.h"
#include "base/file_io.h"
#include "image/png_codec.h"
#include "shell/loopback.h"
#include "shell/shell_app.h"

#include "loopback_rig.h"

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

// The echo is added to the program's full table, so its calls are looked up among the real
// commands; its answer is its own argument as JSON, so a body of {"value":42} comes back as 42.
CommandTable bench_commands() {
    CommandTable table = app::build_command_table();
    table.add(sync_command("bench_echo", [](int value) { return value; }, arg<int>("value")));
    return table;
}

using bench::LoopbackRig;

// The static is built on first use and shared by every loopback benchmark in this process, so a
// listener one of them leaves registered is still there for the next.
LoopbackRig& rig() {
    static LoopbackRig instance(bench_commands());
    return instance;
}

void BM_LoopbackRoundTrip(benchmark::State& state) {
    LoopbackRig& r = rig();
    boost::asio::io_context ioc;
    tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    stream.connect(resolver.resolve("127.0.0.1", r.port));
    // The buffer outlives the single reads because a read may take in more bytes than one response
    // holds; the surplus has to be there for the next http::read.
    beast::flat_buffer buffer;
    const auto request = r.call_request("bench_echo", R"({"value":42})");
    for (auto _ : state) {
        http::write(stream, request);
        // A fresh response for each read, so that no header or body of the previous answer mixes
        // with the new one.
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        if (response.body() != "42") state.SkipWithError("wrong answer");
    }
    // kIsRate divides the count by the elapsed time, which UseRealTime makes wall-clock time; the
    // thread mostly waits for the server, so its CPU time would give far too high a rate.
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
    // The decorator puts an Origin header on the upgrade request, so it has to be set before the
    // handshake sends that request.
    ws.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& req) { req.set(http::field::origin, origin); }));
    ws.handshake("127.0.0.1:" + r.port, "/events?window=main&token=" + r.token);
    // The route is registered once the socket is open and before the first emit, and taken back
    // after the loop with the same window, event and number.
    r.app.services->routes.listen("main", "bench-event", 1);
    const int batch = 1000;
    beast::flat_buffer buffer;
    // One iteration emits a whole batch of 1000 events and then reads until 1000 messages have
    // arrived, so the time covers both sending and delivery.
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) r.app.handle().emit("bench-event", Json(i));
        // Every read has a time limit: a lost event ends the run with an error, never a hang.
        int received = 0;
        beast::error_code failure;
        // Each completed read starts the next one until the batch is full, so just one read is
        // pending at a time. After the last message none is started, the context runs out of work
        // and run_for returns early.
        std::function<void()> read_one = [&] {
            ws.async_read(buffer, [&](beast::error_code ec, size_t) {
                if (ec) {
                    failure = ec;
                    return;
                }
                buffer.consume(buffer.size());
                if (++received < batch) read_one();
            });
        };
        read_one();
        // A context that ran out of work in the previous iteration stays stopped, and run_for
        // would return at once without reading; restart clears that state.
        ioc.restart();
        // The ten seconds are for the whole batch, not for a single message.
        ioc.run_for(std::chrono::seconds(10));
        if (received < batch) {
            // A read is still pending after a timeout, and its handler refers to locals of this
            // iteration. Cancelling it and running the context once more lets the handler finish
            // before those locals go away.
            ws.next_layer().cancel();
            ioc.restart();
            ioc.run();
            std::string why = failure ? failure.message() : "events lost: " + std::to_string(batch - received) + " never arrived";
            state.SkipWithError(why.c_str());
            break;
        }
    }
    r.app.services->routes.unlisten("main", "bench-event", 1);
    state.counters["events_per_second"] =
        benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopbackEvents)->UseRealTime();

// The reference for a call's round trip: a bare Boost.Beast HTTP server on one thread that
// answers every request on a keep-alive connection with its own body.
class BareEchoServer {
public:
    // Port 0 lets the system pick a free port, which is read back before the thread starts. The
    // acceptor already listens at that point, so a client may connect before the thread reaches
    // accept. One connection is served, then the thread ends when a read or write fails.
    BareEchoServer() : acceptor_(ioc_, tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 0)) {
        port = std::to_string(acceptor_.local_endpoint().port());
        thread_ = std::thread([this] {
            tcp::socket socket(ioc_);
            beast::error_code ec;
            acceptor_.accept(socket, ec);
            beast::flat_buffer buffer;
            while (!ec) {
                http::request<http::string_body> request;
                http::read(socket, buffer, request, ec);
                if (ec) break;
                http::response<http::string_body> response(http::status::ok, 11);
                response.set(http::field::content_type, "application/json");
                response.body() = std::move(request.body());
                response.keep_alive(true);
                // Sets Content-Length from the body, so the client knows where the answer ends
                // while the connection stays open.
                response.prepare_payload();
                http::write(socket, response, ec);
            }
        });
    }
    // The join waits for the serving loop, which ends only when its connection fails or closes. A
    // client must therefore have connected and shut down its side before the server is destroyed.
    ~BareEchoServer() { thread_.join(); }
    std::string port;

private:
    // The acceptor is built on ioc_, so ioc_ has to be declared before it.
    boost::asio::io_context ioc_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

// Nearest-rank percentile on a sorted copy: 10,000 samples at 0.99 give ceil(9900) - 1, index
// 9899, and at 0.5 index 4999. The samples must not be empty, since size() - 1 would wrap around.
double percentile_us(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(std::ceil(samples.size() * fraction)) - 1)];
}

// A trivial call over the loopback backend (the program's command table, as `--serve` runs
// it) against the bare echo server, in alternating rounds on one machine; the ratios of the
// median and p99 round trips are what counts.
void BM_LoopbackRoundTripOverBareEcho(benchmark::State& state) {
    LoopbackRig& r = rig();
    // 20 rounds of 500 calls give 10,000 samples for each side. Short alternating rounds spread a
    // passing load on the machine over both sides instead of over one.
    const int rounds = 20, calls = 500;
    std::vector<double> call_samples, echo_samples;
    for (auto _ : state) {
        BareEchoServer echo;
        boost::asio::io_context ioc;
        tcp::resolver resolver(ioc);
        beast::tcp_stream to_rig(ioc), to_echo(ioc);
        to_rig.connect(resolver.resolve("127.0.0.1", r.port));
        to_echo.connect(resolver.resolve("127.0.0.1", echo.port));
        const auto call = r.call_request("bench_echo", R"({"value":42})");
        // The echo request is a copy with only the Host changed, so both servers parse the same
        // headers and the same body.
        auto echo_request = call;
        echo_request.set(http::field::host, "127.0.0.1:" + echo.port);
        beast::flat_buffer buffer;
        // Both streams can share one buffer because each call reads its answer to the end before
        // the next request goes out, on whichever stream that is.
        auto time = [&](beast::tcp_stream& stream, const auto& request, std::vector<double>& samples) {
            for (int i = 0; i < calls; ++i) {
                auto t0 = std::chrono::steady_clock::now();
                http::write(stream, request);
                http::response<http::string_body> response;
                http::read(stream, buffer, response);
                samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
                // Checked after the sample is taken, so the test is not part of the measured time.
                if (response.result() != http::status::ok) state.SkipWithError("wrong answer");
            }
        };
        for (int round = 0; round < rounds; ++round) {
            time(to_rig, call, call_samples);
            time(to_echo, echo_request, echo_samples);
        }
        beast::error_code ec;
        // Ends the echo server's blocking read, so that the join in its destructor can return; the
        // error code keeps a failed shutdown from throwing.
        to_echo.socket().shutdown(tcp::socket::shutdown_both, ec);
    }
    double call_median = percentile_us(call_samples, 0.5), echo_median = percentile_us(echo_samples, 0.5);
    double call_p99 = percentile_us(call_samples, 0.99), echo_p99 = percentile_us(echo_samples, 0.99);
    state.counters["call_median_us"] = call_median;
    state.counters["echo_median_us"] = echo_median;
    state.counters["median_ratio"] = call_median / echo_median;
    state.counters["call_p99_us"] = call_p99;
    state.counters["echo_p99_us"] = echo_p99;
    state.counters["p99_ratio"] = call_p99 / echo_p99;
}
BENCHMARK(BM_LoopbackRoundTripOverBareEcho)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A keep-alive connection that posts one command and waits for its answer.
struct CallConnection {
    // The stream is built from ioc, so ioc must stay declared first. All calls block, and a
    // connection carries one request at a time, so each thread needs a connection of its own.
    boost::asio::io_context ioc;
    beast::tcp_stream stream{ioc};
    beast::flat_buffer buffer;
    LoopbackRig& rig;

    explicit CallConnection(LoopbackRig& r) : rig(r) {
        tcp::resolver resolver(ioc);
        stream.connect(resolver.resolve("127.0.0.1", rig.port));
    }
    http::response<http::string_body> call(const std::string& command, const std::string& body) {
        http::write(stream, rig.call_request(command, body));
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        return response;
    }
};

// The heartbeat's arrivals on an event socket of their own, read on a thread.
struct HeartbeatWatch {
    boost::asio::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};
    std::thread reader;
    // Guards last and longest_ms, which the reader thread writes while the benchmark thread resets
    // and reads them.
    std::mutex mutex;
    std::chrono::steady_clock::time_point last{};
    double longest_ms = 0;
    std::atomic<bool> stop{false};

    explicit HeartbeatWatch(LoopbackRig& r) {
        tcp::resolver resolver(ioc);
        boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", r.port));
        ws.handshake("127.0.0.1:" + r.port, "/events?window=main&token=" + r.token);
        r.app.services->routes.listen("main", "ipc-heartbeat", 2);
        reader = std::thread([this] {
            beast::flat_buffer buffer;
            while (!stop) {
                beast::error_code ec;
                ws.read(buffer, ec);
                if (ec) return;
                buffer.consume(buffer.size());
                auto now = std::chrono::steady_clock::now();
                std::lock_guard guard(mutex);
                // A zero time point means that no beat has come since the last reset, so the first
                // one only starts the clock. Beats at 10, 110 and 260 ms give gaps of 100 and 150,
                // and longest_ms is 150.
                if (last.time_since_epoch().count() != 0)
                    longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
            }
        });
    }
    // Clearing last as well keeps the gap that spans the reset out of the new phase.
    void reset() {
        std::lock_guard guard(mutex);
        longest_ms = 0;
        last = {};
    }
    // Covers finished gaps only: a wait still going on is not counted, and with fewer than two
    // beats since the reset the result is 0.
    double longest() {
        std::lock_guard guard(mutex);
        return longest_ms;
    }
    ~HeartbeatWatch() {
        stop = true;
        beast::error_code ec;
        // The reader is usually blocked in ws.read, where it can't see stop; shutting the socket
        // down makes that read fail, and only then can the join return.
        ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
        reader.join();
    }
};

// With the 2000 samples taken below the index is ceil(1980) - 1 = 1979, so 20 slower calls lie
// above the result. An empty vector is not allowed here either.
double p99_us(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(std::ceil(samples.size() * 0.99)) - 1)];
}

// A trivial call's p99 latency and the heartbeat's longest gap, first idle, then while
// another connection converts a 1024x1024 PNG to a BMP again and again.
void BM_LoopbackCallsDuringLongCommand(benchmark::State& state) {
    LoopbackRig& r = rig();
    namespace fs = std::filesystem;
    // The process id in the name keeps two runs at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("bench-ipc-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const uint32_t side = 1024;
    Bytes rgba(size_t(side) * side * 4);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            uint8_t* p = &rgba[(size_t(y) * side + x) * 4];
            p[0] = uint8_t(127 + 120 * std::sin(x * 0.01 + y * 0.003));
            p[1] = uint8_t(y * 255 / side);
            p[2] = uint8_t((x ^ y) & 255);
            p[3] = 255;
        }
    Result<Bytes> png = image::encode_png_rgba(side, side, rgba);
    if (!png || !write_file_atomically((dir / "in.png").string(), *png)) {
        state.SkipWithError("could not write the test image");
        return;
    }
    Json args = {{"inputPath", (dir / "in.png").string()},
                 {"outputPath", (dir / "out.bmp").string()},
                 {"options",
                  {{"max_colors", 256}, {"enable_dithering", true}, {"preserve_transparency", false},
                   {"clean_isolated_transparency", false}, {"transparency_buffer", 0}, {"target_width", 0},
                   {"target_height", 0}, {"preserve_seamless", false}}}};
    const std::string convert_body = args.dump();

    HeartbeatWatch heartbeat(r);
    CallConnection starter(r);
    // Sent after the watch has registered its listener, so the beats already have somewhere to go.
    starter.call("start_ipc_heartbeat", "{}");
    CallConnection trivial(r);
    const int calls = 2000;
    // Runs on the connection opened above, so connecting is not part of any sample, and the idle
    // and loaded phases use the same one.
    auto measure = [&] {
        std::vector<double> samples;
        samples.reserve(calls);
        for (int i = 0; i < calls; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            trivial.call("bench_echo", R"({"value":1})");
            samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        return p99_us(std::move(samples));
    };

    double idle_p99 = 0, load_p99 = 0, idle_gap = 0, load_gap = 0;
    int conversions = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        heartbeat.reset();
        idle_p99 = measure();
        idle_gap = heartbeat.longest();

        std::atomic<bool> loading{true};
        std::atomic<int> done{0};
        // Written by the load thread and read only after the join, so it needs no lock. A later
        // failure overwrites an earlier one, and the loop goes on after either.
        std::string convert_error;
        std::thread load([&] {
            CallConnection busy(r);
            while (loading) {
                auto answer = busy.call("convert_png_to_bmp", convert_body);
                if (answer.result() != http::status::ok) convert_error = answer.body();
                ++done;
            }
        });
        while (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the load is running
        heartbeat.reset();
        load_p99 = measure();
        load_gap = heartbeat.longest();
        // The load thread sees the flag only between conversions, so the join waits for the one in
        // progress; that one is in the count too.
        loading = false;
        load.join();
        conversions = done;
        if (!convert_error.empty()) state.SkipWithError(("convert_png_to_bmp failed: " + convert_error).c_str());
    }
    fs::remove_all(dir);
    state.counters["idle_p99_us"] = idle_p99;
    state.counters["load_p99_us"] = load_p99;
    state.counters["p99_ratio"] = load_p99 / idle_p99;
    state.counters["idle_heartbeat_gap_ms"] = idle_gap;
    state.counters["load_heartbeat_gap_ms"] = load_gap;
    state.counters["conversions"] = conversions;
}
BENCHMARK(BM_LoopbackCallsDuringLongCommand)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

#ifdef MORVASK_BENCH_NATIVE

// The page reports through its title, the one thing the host reads back: "idle" once loaded,
// "calls:" with the milliseconds taken, "listening" once the event hook is in place, then
// "events:". Events may come several to a list, so the hook adds up list lengths.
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
    // The embedded file keeps bare pointers into key and packed, so these are static like the app
    // that serves from them.
    static std::string key = "/index.html";
    static Bytes packed;
    std::string html = kBenchPage;
    size_t size = BrotliEncoderMaxCompressedSize(html.size()) + 16;
    packed.resize(size);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, html.size(),
                          reinterpret_cast<const uint8_t*>(html.data()), &size, packed.data());
    // The encoder takes the capacity in size and leaves the real length there; the buffer is cut
    // to it before the table entry records packed.size().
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

    // Static, as app is, so the emitter's lambda can use both without capturing anything.
    static constexpr int calls = 2000, events = 20000;
    double call_ms = 0, event_seconds = 0;
    native::NativeOptions options;
    options.on_started = [&](native::NativeControl control) {
        WebKitWebView* view = control.web_view("main");
        auto title = [view] { const char* t = webkit_web_view_get_title(view); return std::string(t ? t : ""); };
        // Titles change only while the main loop runs, so waiting means turning it, blocking until
        // something happens. There is no time limit: a title that never comes keeps this waiting.
        auto wait_for = [&](const std::string& prefix) {
            while (title().rfind(prefix, 0) != 0) g_main_context_iteration(nullptr, TRUE);
        };
        wait_for("idle");
        std::string script = "runCalls(" + std::to_string(calls) + ")";
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        wait_for("calls:");
        // Drops the six characters of "calls:", so "calls:812.5" gives 812.5 ms for the 2000
        // calls.
        call_ms = std::stod(title().substr(6));
        script = "countEvents(" + std::to_string(events) + ")";
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        // No event may be emitted before the page has replaced its dispatch hook, or the count
        // would never reach its goal.
        wait_for("listening");
        app.services->routes.listen("main", "bench-event", 1);
        auto t0 = std::chrono::steady_clock::now();
        // The events come from a second thread because this one has to keep turning the main loop
        // while they are delivered.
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
