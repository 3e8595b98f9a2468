// Compiling a map whose textures come inline (base64 RGBA, as the editor sends them)
// beside raw zstd level 3 on the same RGBA bytes, both on the shared worker pool. The compile benchmark reports its
// throughput as a ratio of the raw compressor's ("ratio_vs_raw_zstd"; goal >= 0.8).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include <zstd.h>

#include "archive/worker_pool.h"
#include "base/base64.h"
#include "imap/imap_file.h"

namespace {

using namespace morvask;
namespace fs = std::filesystem;

constexpr uint32_t kSide = 512;
constexpr int kTextures = 16;

// Textures with smooth gradients, noise and flat areas, like painted game art.
Bytes texture_pixels(int index) {
    Bytes rgba(size_t(kSide) * kSide * 4);
    uint32_t seed = 77u + uint32_t(index);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
            const double fx = x / double(kSide), fy = y / double(kSide);
            p[0] = uint8_t(127 + 120 * std::sin(fx * (5 + index) + fy * 3));
            p[1] = uint8_t(255 * fy * fy) ^ uint8_t((seed >> 29) & 3);
            p[2] = uint8_t(127 + 110 * std::cos(fx * fy * 20));
            p[3] = (x / 64 + y / 64) % 5 == 0 ? 0 : 255;
        }
    return rgba;
}

struct Fixture {
    std::vector<Bytes> pixels;
    imap::CompileMapInput input;
    size_t rgba_bytes = 0;
};

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture out;
        std::string folder = (fs::temp_directory_path() / "morvask-bench-imap-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        out.input.output_path = folder + "/bench.imap";
        out.input.map_name = "bench";
        out.input.zoom = 1;
        out.input.grid_size = 32;
        out.input.asset_scale = 1;
        for (int i = 0; i < kTextures; ++i) {
            const std::string id = "textures/tile_" + std::to_string(i) + ".png";
            out.pixels.push_back(texture_pixels(i));
            out.rgba_bytes += out.pixels.back().size();
            out.input.embedded_textures[id] = {base64_encode(out.pixels.back()), kSide, kSide};
            imap::CompiledMapObject object;
            object.id = "object-" + std::to_string(i);
            object.asset_id = id;
            object.scale = 1;
            out.input.objects.push_back(object);
        }
        return out;
    }();
    return f;
}

// The raw pass compresses the textures side by side on the same worker pool as the
// compiler, so the ratio compares the two at the same thread count.
double raw_zstd_seconds(const Fixture& f) {
    const auto start = std::chrono::steady_clock::now();
    archive::parallel_for_index(f.pixels.size(), [&](size_t i) {
        const Bytes& rgba = f.pixels[i];
        Bytes out(ZSTD_compressBound(rgba.size()));
        benchmark::DoNotOptimize(ZSTD_compress(out.data(), out.size(), rgba.data(), rgba.size(), 3));
    });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RawZstdLevel3(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(raw_zstd_seconds(f));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.rgba_bytes));
}
BENCHMARK(BM_RawZstdLevel3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration times one raw pass and one compile back to back, so both see the same
// machine load; the ratio is of their sums.
void BM_CompileMap(benchmark::State& state) {
    const Fixture& f = fixture();
    double raw_total = 0;
    double compile_total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        raw_total += raw_zstd_seconds(f);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto summary = imap::compile_map(f.input);
        compile_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!summary) state.SkipWithError(summary.error().c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.rgba_bytes));
    state.counters["ratio_vs_raw_zstd"] = raw_total / compile_total;
    state.counters["compression_ratio"] = double(f.rgba_bytes) / double(fs::file_size(f.input.output_path));
}
BENCHMARK(BM_CompileMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
