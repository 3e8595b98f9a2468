// A warm 10,000-entry archive listing ("read_blo_contents") through the loopback backend:
// a keep-alive HTTP client posting to /ipc/read_blo_contents, against the same client
// calling a trivial echo command (the transport's own cost).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "app/command_table.h"
#include "base/byte_io.h"
#include "shell/loopback.h"
#include "shell/shell_app.h"

using namespace morvask;
using namespace morvask::shell;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = boost::asio::ip::tcp;

namespace {

// 10,000 entries of 64 to 127 bytes.
std::string write_big_archive(const fs::path& dir) {
    const std::string path = (dir / "big.blo").string();
    ByteWriter head;
    Bytes data;
    head.u32_le(2);
    head.u32_le(10000);
    const uint32_t start = 8 + 40u * 10000;
    for (int i = 0; i < 10000; ++i) {
        Bytes bytes(size_t(64 + i % 64), uint8_t(i));
        std::string name = "entry" + std::to_string(i) + ".wav";
        name.resize(32, '\0');
        head.append(std::string_view(name));
        head.u32_le(start + uint32_t(data.size()));
        head.u32_le(uint32_t(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.bytes().data()), std::streamsize(head.size()));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
}

struct Rig {
    fs::path dir;
    std::string archive;
    ShellApp app;
    std::thread thread;
    std::string port, token;

    Rig() {
        std::string pattern = (fs::temp_directory_path() / "morvask-bench-listing-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        archive = write_big_archive(dir);
        CommandTable table;
        app::add_archive_commands(table);
        table.add(sync_command("bench_echo", [](int value) { return value; }, arg<int>("value")));
        ShellBuilder builder;
        builder.invoke_handler(std::move(table));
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
        std::regex_search(url, match, std::regex(R"(:(\d+)/#token=([0-9a-f]+))"));
        port = match[1];
        token = match[2];
    }
    ~Rig() {
        if (app.services->windows) app.services->windows->exit(0);
        thread.join();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Rig& rig() {
    static Rig instance;
    return instance;
}

// Milliseconds per call, the best of several rounds of `calls` calls.
double call_ms(const std::string& command, const std::string& body, int calls, size_t& answer_size) {
    Rig& r = rig();
    boost::asio::io_context ioc;
    tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    stream.connect(resolver.resolve("127.0.0.1", r.port));
    beast::flat_buffer buffer;
    buffer.reserve(4 << 20);  // the whole answer fits, so it is read in few large reads
    http::request<http::string_body> request(http::verb::post, "/ipc/" + command, 11);
    request.set(http::field::host, "127.0.0.1:" + r.port);
    request.set("X-Ipc-Token", r.token);
    request.set("X-Ipc-Window", "main");
    request.set(http::field::content_type, "application/json");
    request.body() = body;
    request.prepare_payload();
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) {
            http::write(stream, request);
            http::response<http::string_body> response;
            http::read(stream, buffer, response);
            answer_size = response.body().size();
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                                  calls);
    }
    return best;
}

void BM_WarmListingOverLoopback(benchmark::State& state) {
    Rig& r = rig();
    const std::string body = "{\"bloPath\":\"" + r.archive + "\"}";
    for (auto _ : state) {
        size_t listing_size = 0, echo_size = 0;
        const double listing = call_ms("read_blo_contents", body, 50, listing_size);
        const double echo = call_ms("bench_echo", R"({"value":42})", 50, echo_size);
        state.counters["listing_ms"] = listing;
        state.counters["echo_ms"] = echo;
        std::printf("[bench_listing_ipc] warm 10,000-entry listing (%zu bytes): %.2f ms per call; echo %.3f ms\n",
                    listing_size, listing, echo);
    }
}
BENCHMARK(BM_WarmListingOverLoopback)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
