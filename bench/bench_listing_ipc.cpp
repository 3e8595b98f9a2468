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
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/command_table.h"
#include "base/byte_io.h"
#include "shell/loopback.h"
#include "shell/shell_app.h"

#include "loopback_rig.h"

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
    // The data starts after the 8-byte header and 10,000 records of 40 bytes (32 for the name, 4
    // for the offset, 4 for the size), at byte 400,008.
    const uint32_t start = 8 + 40u * 10000;
    for (int i = 0; i < 10000; ++i) {
        Bytes bytes(size_t(64 + i % 64), uint8_t(i));
        std::string name = "entry" + std::to_string(i) + ".wav";
        // Pads the name with zeros to its fixed 32 bytes; the longest, entry9999.wav, has 13, so
        // none is cut.
        name.resize(32, '\0');
        head.append(std::string_view(name));
        // The offset must be taken before this entry's bytes join data: entry 0 gets 400,008 and,
        // being 64 bytes long, puts entry 1 at 400,072.
        head.u32_le(start + uint32_t(data.size()));
        head.u32_le(uint32_t(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.bytes().data()), std::streamsize(head.size()));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
}

// The archive in a folder of its own, and a loopback backend serving the archive commands.
struct Rig {
    // Members are initialised in this order, and the archive is written into dir, so dir has to
    // come first.
    fs::path dir = make_folder();
    std::string archive = write_big_archive(dir);
    bench::LoopbackRig loopback{listing_commands()};

    static fs::path make_folder() {
        std::string pattern = (fs::temp_directory_path() / "morvask-bench-listing-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so it needs a writable buffer
        // and not a constant.
        return ::mkdtemp(pattern.data());
    }
    static CommandTable listing_commands() {
        CommandTable table;
        app::add_archive_commands(table);
        table.add(sync_command("bench_echo", [](int value) { return value; }, arg<int>("value")));
        return table;
    }
    ~Rig() {
        // With an error code remove_all reports a failure instead of throwing out of the
        // destructor.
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
    stream.connect(resolver.resolve("127.0.0.1", r.loopback.port));
    beast::flat_buffer buffer;
    buffer.reserve(4 << 20);  // the whole answer fits, so it is read in few large reads
    const auto request = r.loopback.call_request(command, body);
    // Larger than any real time, so the first round always replaces it.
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
    // The path goes into the JSON unescaped, so the temporary folder's name must hold no quote or
    // backslash.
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
// One iteration is enough, since call_ms repeats by itself: 5 rounds of 50 calls for each of the
// two commands.
BENCHMARK(BM_WarmListingOverLoopback)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
