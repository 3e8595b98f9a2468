// Archive browser hot paths: listing a 10,000-entry archive and extracting 1,000 entries
// in one batch (cold: nothing cached; warm: open-archive table and entry cache filled),
// and the data-parallel batches (1,000 thumbnails, a 500-frame RGBA render) on one
// thread and on all cores, with the scaling ratio printed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>


#include "archive/blo_archive.h"
#include "archive/blo_listing.h"
#include "archive/entry_cache.h"
#include "archive/entry_extraction.h"
#include "archive/sprite_batches.h"
#include "archive/thumbnails.h"
#include "archive/worker_pool.h"
#include "app/command_table.h"
#include "shell/dispatcher.h"

using namespace morvask;
using namespace morvask::archive;
namespace fs = std::filesystem;

namespace {

// Owns the temporary folder, the two generated archives and the request lists that the benchmarks
// below share. The constructor writes the archives first, then fills the lists with names from the
// same entry_name the writer used, so requests and directory records agree.
struct Fixture {
    fs::path dir;
    std::string big_archive;     // 10,000 small entries
    std::string sprite_archive;  // 100 sprites of 10 frames of 64 x 64
    std::vector<ZpkBatchRequest> extract_requests;
    std::vector<ZpkThumbnailRequest> thumbnail_requests;
    std::vector<ZpkRgbaRequest> rgba_requests;

    Fixture() {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer of its own; dir
        // then takes the finished name.
        std::string pattern = (fs::temp_directory_path() / "morvask-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        big_archive = (dir / "big.blo").string();
        sprite_archive = (dir / "sprites.blo").string();
        // Entry sizes run from 64 to 127 bytes: entry 100 is 64 + 100 % 64 = 100 bytes, each
        // holding the value 100.
        write_archive(big_archive, 10000, [](int i) { return Bytes(64 + i % 64, uint8_t(i)); }, ".wav");
        write_archive(sprite_archive, 100, [](int i) { return sprite(uint8_t(i)); }, ".zpk");
        // Steps through the archive seven entries at a time, from entry0 to entry6993, so one
        // batch never asks for the same entry twice.
        for (uint32_t i = 0; i < 1000; ++i) extract_requests.push_back({big_archive, entry_name(int(i * 7 % 10000), ".wav"), i});
        // The last number follows from the sprite, since i % 10 is the final digit of i % 100:
        // requests 17 and 117 both ask for entry17.zpk with 7. The 1,000 requests therefore cover
        // 100 distinct pairs, ten times each.
        for (uint32_t i = 0; i < 1000; ++i)
            thumbnail_requests.push_back({std::to_string(i), sprite_archive, entry_name(int(i % 100), ".zpk"), i % 10});
        for (uint32_t i = 0; i < 50; ++i) rgba_requests.push_back({sprite_archive, entry_name(int(i), ".zpk"), i, {}, int32_t(i)});
        // The cache folder lies inside dir, so the destructor removes it along with the archives.
        fs::create_directories(dir / "appdata");
        (void)zpk_cache_init(dir / "appdata");
    }
    ~Fixture() {
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing it; an exception
        // leaving a destructor would end the program.
        fs::remove_all(dir, ignored);
    }

    static std::string entry_name(int i, const char* ext) { return "entry" + std::to_string(i) + ext; }

    // Writes an 8-byte head (the value 2 and the count), then one 40-byte record per entry (32
    // bytes of name, offset, size), then the entries' bytes back to back. Records and data grow in
    // separate buffers in one pass, because the data start is known from the count alone.
    template <class Make>
    static void write_archive(const std::string& path, int count, Make make, const char* ext) {
        ByteWriter head;
        Bytes data;
        head.u32_le(2);
        head.u32_le(uint32_t(count));
        // Offsets count from the start of the file. With 10,000 entries the data begins at 8 +
        // 400,000 = 400,008, and the second entry, after 64 bytes of the first, at 400,072.
        uint32_t offset = 8 + 40u * uint32_t(count);
        for (int i = 0; i < count; ++i) {
            Bytes bytes = make(i);
            std::string name = entry_name(i, ext);
            // Pads the name with zero bytes to the fixed field width; a name longer than 32 bytes
            // would be cut here. A different width would shift each later record away from the
            // 40-byte step.
            name.resize(32, '\0');
            head.append(std::string_view(name));
            // data.size() is this entry's start only until its bytes are appended, so the offset
            // must be written before the insert below.
            head.u32_le(offset + uint32_t(data.size()));
            head.u32_le(uint32_t(bytes.size()));
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.bytes().data()), std::streamsize(head.size()));
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

    // A version 4 sprite of 10 row-encoded 64 x 64 frames with a light band.
    static Bytes sprite(uint8_t seed) {
        Bytes out(129, 0);
        store_u16_le(out.data(), 4);
        store_u16_le(out.data() + 2, 10);
        store_u16_le(out.data() + 14, 8);  // light count
        store_u16_le(out.data() + 16, 4);  // shadow count
        for (int k = 0; k < 1024; ++k) out.push_back(uint8_t(k * 3 + seed));
        Bytes frame;
        // Reserves one length byte per row at the front of the frame; each is overwritten once its
        // row has been built.
        for (int y = 0; y < 64; ++y) frame.push_back(4 * 16);  // rows of 4 tokens of 15 literals + 1 token of 4
        for (int y = 0; y < 64; ++y) {
            Bytes row;
            for (int t = 0; t < 4; ++t) {
                row.push_back(0x0F);
                // The modulus and the added 1 keep literals within 1 to 255, so none is 0. With
                // seed 3, y 0, t 1 and j 2 the value is 1 + 20 = 21.
                for (int j = 0; j < 15; ++j) row.push_back(uint8_t(1 + (y * 64 + t * 15 + j + seed) % 255));
            }
            row.push_back(0x04);
            for (int j = 0; j < 4; ++j) row.push_back(uint8_t(240 + j));
            // The length counts the token bytes too: 4 * 16 + 5 = 69, which fits the single byte.
            // A whole frame is thus 64 + 64 * 69 = 4,480 bytes.
            frame[size_t(y)] = uint8_t(row.size());
            frame.insert(frame.end(), row.begin(), row.end());
        }
        // Each frame record takes 12 bytes. Odd frames carry a width of -64 over the same row
        // data, so both signs occur in every sprite.
        for (uint32_t f = 0; f < 10; ++f) {
            ByteWriter rec;
            rec.i16_le(0);
            rec.i16_le(0);
            rec.i16_le(int16_t(f % 2 ? -64 : 64));
            rec.i16_le(64);
            // Offsets are relative to the first frame's data, not to the start of the sprite:
            // frame 3 lies at 3 * 4,480 = 13,440.
            rec.u32_le(f * uint32_t(frame.size()));
            out.insert(out.end(), rec.bytes().begin(), rec.bytes().end());
        }
        // Ten identical copies, one behind each offset written above; the count has to match the
        // records and the frame count in the head.
        for (int f = 0; f < 10; ++f) out.insert(out.end(), frame.begin(), frame.end());
        return out;
    }
};

// A function-local static, so the archives are written on the first call and the folder is removed
// at normal program exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// hardware_concurrency may return 0 when the number is unknown; the floor of 1 keeps the thread
// limit usable.
size_t all_cores() { return std::max(1u, std::thread::hardware_concurrency()); }

void BM_ListArchive10000(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    auto& f = fixture();
    (void)read_blo_contents(f.big_archive);
    for (auto _ : state) {
        if (!warm) {
            // Clearing happens with the timer paused, so the cold figure holds the read and not
            // the emptying of the cache.
            state.PauseTiming();
            clear_blo_cache();
            state.ResumeTiming();
        }
        auto listing = read_blo_contents(f.big_archive);
        if (!listing || listing->entries.size() != 10000) state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(listing);
    }
    state.SetLabel(warm ? "warm" : "cold");
}
BENCHMARK(BM_ListArchive10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The warm listing as the command answers it (JSON text), in-process and through the
// command table, against a minimal parse of the same directory (the reference).
void BM_ListingJsonWarm10000(benchmark::State& state) {
    auto& f = fixture();
    (void)read_blo_contents_json(f.big_archive);
    for (auto _ : state) benchmark::DoNotOptimize(read_blo_contents_json(f.big_archive));
}
BENCHMARK(BM_ListingJsonWarm10000)->Unit(benchmark::kMicrosecond);

void BM_ListingThroughCommandTable(benchmark::State& state) {
    auto& f = fixture();
    shell::CommandTable table;
    app::add_archive_commands(table);
    const std::string body = Json{{"bloPath", f.big_archive}}.dump();
    auto call = [&] {
        // The responder writes to this local by reference, so the answer must arrive before
        // invoke_handler returns.
        size_t answered = 0;
        shell::Request request{"read_blo_contents", shell::RequestBody::json(body), shell::WindowRef{"main", {}},
                               std::make_shared<shell::Responder>([&](shell::Answer a) { answered = a.json.size(); })};
        shell::invoke_handler(table, request);
        return answered;
    };
    // One untimed call, so the loop starts with the archive already read.
    call();
    for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK(BM_ListingThroughCommandTable)->Unit(benchmark::kMicrosecond);

void BM_MinimalParse10000(benchmark::State& state) {
    auto& f = fixture();
    std::ifstream in(f.big_archive, std::ios::binary);
    // The directory is loaded once, before timing, so the loop measures a walk over memory with no
    // file access.
    Bytes head(8 + 40 * 10000);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    for (auto _ : state) {
        // What any reader must do: read the directory records.
        uint64_t sum = 0;
        // Offset 36 within a record is the size field, after 32 bytes of name and 4 of offset; for
        // record 2 that is byte 8 + 80 + 36 = 124.
        for (uint32_t i = 0; i < 10000; ++i) sum += load_u32_le(head.data() + 8 + i * 40 + 36);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MinimalParse10000)->Unit(benchmark::kMicrosecond);

void BM_RawListing10000(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(read_all_blo_contents_binary({f.big_archive}));
}
BENCHMARK(BM_RawListing10000)->Unit(benchmark::kMillisecond);

void BM_ExtractBatch1000(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    auto& f = fixture();
    (void)extract_blo_entries_batch_binary(f.extract_requests);
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            // Both caches have to go: either one left filled would let a cold round reuse work of
            // the round before.
            clear_blo_cache();
            (void)clear_zpk_cache();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(extract_blo_entries_batch_binary(f.extract_requests));
    }
    state.SetLabel(warm ? "warm (entry cache hits)" : "cold (nothing cached)");
}
BENCHMARK(BM_ExtractBatch1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Returns the mean time of one call: three rounds taking 90 ms give 30. The limit is held until
// return, so it covers the warm-up as well as the timed rounds. The rounds must be above zero, as
// the total is divided by them.
double run_ms(size_t threads, const std::function<void()>& work, int rounds) {
    ParallelismLimit limit(threads);
    work();  // warm-up
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void thumbnails_work() { benchmark::DoNotOptimize(extract_zpk_thumbnails_batch(fixture().thumbnail_requests, 32)); }
void rgba_work() {
    // 50 sprites of 10 frames: a 500-frame render.
    benchmark::DoNotOptimize(render_zpk_rgba_batch(fixture().rgba_requests, ZpkRgbaParams{0.9f, 1.0f, 0.0f, 1.0f}));
}

void BM_Thumbnails1000(benchmark::State& state) {
    ParallelismLimit limit(size_t(state.range(0)));
    for (auto _ : state) thumbnails_work();
    state.SetLabel(std::to_string(state.range(0)) + " thread(s)");
}
// Real time is used because the work may run on pool threads, whose CPU time the default
// main-thread clock would miss. On a single-core machine both arguments are 1.
BENCHMARK(BM_Thumbnails1000)->Arg(1)->Arg(int64_t(all_cores()))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RgbaRender500Frames(benchmark::State& state) {
    ParallelismLimit limit(size_t(state.range(0)));
    for (auto _ : state) rgba_work();
    state.SetLabel(std::to_string(state.range(0)) + " thread(s)");
}
BENCHMARK(BM_RgbaRender500Frames)->Arg(1)->Arg(int64_t(all_cores()))->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the speed-up of all cores over one thread for both batches.
void BM_ScalingRatio(benchmark::State& state) {
    for (auto _ : state) {
        double t1 = run_ms(1, thumbnails_work, 3), tn = run_ms(all_cores(), thumbnails_work, 3);
        double r1 = run_ms(1, rgba_work, 3), rn = run_ms(all_cores(), rgba_work, 3);
        // One thread's time over that of all cores, so higher is better: 80 ms against 20 ms gives
        // 4.
        state.counters["thumbs_ratio"] = t1 / tn;
        state.counters["rgba_ratio"] = r1 / rn;
        std::printf("[bench_archive] 1,000 thumbnails: %.1f ms on 1 thread, %.1f ms on %zu cores, ratio %.2f\n", t1, tn,
                    all_cores(), t1 / tn);
        std::printf("[bench_archive] 500-frame RGBA render: %.1f ms on 1 thread, %.1f ms on %zu cores, ratio %.2f\n", r1,
                    rn, all_cores(), r1 / rn);
        // Above 1 when the RGBA render gains more from the cores than the thumbnails do: speed-ups
        // of 6 and 4 give 1.5.
        state.counters["rgba_over_thumbs"] = (r1 / rn) / (t1 / tn);
        std::printf("[bench_archive] RGBA speed-up / thumbnail speed-up: %.2f\n", (r1 / rn) / (t1 / tn));
    }
}
// One iteration is enough, as the body does its own timing: four run_ms calls of one warm-up and
// three rounds each.
BENCHMARK(BM_ScalingRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
