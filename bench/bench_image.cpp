// Palette conversion of a 1024x1024 RGBA image to a 256-colour BMP, with and without
// dithering, beside pngquant (256 colours, with and without its dithering) on the same
// image as the reference speed. Times are wall-clock milliseconds per conversion.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <cmath>
#include <filesystem>

#include "archive/worker_pool.h"
#include "base/file_io.h"
#include "image/image_converter.h"
#include "image/png_codec.h"
#include "image/seamless_blend.h"
#include "platform/process.h"

namespace {

using namespace morvask;
namespace fs = std::filesystem;

constexpr uint32_t kSide = 1024;

// A smooth photo-like field with texture and a transparent corner, so the palette has
// real work to do.
const image::RgbaImage& test_image() {
    static const image::RgbaImage image = [] {
        image::RgbaImage out{kSide, kSide, Bytes(size_t(kSide) * kSide * 4)};
        uint32_t seed = 2024;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const double fx = x / double(kSide), fy = y / double(kSide);
                const int noise = int(seed >> 30) - 2;
                uint8_t* p = &out.rgba[(size_t(y) * kSide + x) * 4];
                p[0] = uint8_t(std::clamp(int(127 + 120 * std::sin(fx * 9 + fy * 3)) + noise, 0, 255));
                p[1] = uint8_t(std::clamp(int(255 * fy * fy) + noise, 0, 255));
                p[2] = uint8_t(std::clamp(int(127 + 110 * std::cos(fx * fy * 20)) + noise, 0, 255));
                p[3] = x < 64 && y < 64 ? 0 : 255;
            }
        return out;
    }();
    return image;
}

void BM_ConvertToIndexedBmp(benchmark::State& state) {
    image::ConversionOptions options;
    options.max_colors = 256;
    options.enable_dithering = state.range(0) != 0;
    options.preserve_transparency = true;
    for (auto _ : state) {
        auto bmp = image::convert_rgba_to_indexed_bmp(test_image(), options);
        if (!bmp) state.SkipWithError(bmp.error().c_str());
        benchmark::DoNotOptimize(bmp);
    }
    state.SetLabel(options.enable_dithering ? "ours, dithered" : "ours, plain");
}
BENCHMARK(BM_ConvertToIndexedBmp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The conversion on the whole worker pool against the same conversion held to one thread
// (the single-threaded path), in alternating rounds; medians of each, ratio printed. The
// bytes of both must match.
void BM_ConvertOverOneThread(benchmark::State& state) {
    image::ConversionOptions options;
    options.max_colors = 256;
    options.enable_dithering = state.range(0) != 0;
    options.preserve_transparency = true;
    auto convert = [&](std::vector<double>& times) {
        const auto start = std::chrono::steady_clock::now();
        auto bmp = image::convert_rgba_to_indexed_bmp(test_image(), options);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        return bmp ? *bmp : Bytes{};
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (auto _ : state) {
        std::vector<double> pool, one;
        for (int round = 0; round < 9; ++round) {
            const Bytes wide = convert(pool);
            Bytes narrow;
            {
                archive::ParallelismLimit limit(1);
                narrow = convert(one);
            }
            if (wide.empty() || wide != narrow) state.SkipWithError("the two conversions differ");
        }
        state.counters["pool_ms"] = median(pool);
        state.counters["one_thread_ms"] = median(one);
        state.counters["ratio"] = median(pool) / median(one);
        std::printf("[bench_image] %s: %.1f ms on the pool, %.1f ms on one thread, ratio %.2f\n",
                    options.enable_dithering ? "dithered" : "plain", median(pool), median(one), median(pool) / median(one));
    }
}
BENCHMARK(BM_ConvertOverOneThread)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// pngquant on the same pixels, from a PNG file to a PNG file, timed around the process;
// arguments: dithering (0 or 1) and pngquant's speed (4, its default, and 10, its fastest).
void BM_PngquantReference(benchmark::State& state) {
    std::string dir_pattern = (fs::temp_directory_path() / "morvask-bench-XXXXXX").string();
    if (!mkdtemp(dir_pattern.data())) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const fs::path dir = dir_pattern;
    const std::string input = (dir / "in.png").string(), output = (dir / "out.png").string();
    auto png = image::encode_png_rgba(kSide, kSide, test_image().rgba);
    if (!png || !write_file_atomically(input, *png)) {
        state.SkipWithError("cannot write the input PNG");
        return;
    }
    platform::ProcessRequest request;
    request.program = "pngquant";
    request.arguments = {"256", "--force", "--speed", std::to_string(state.range(1)), "--output", output, input};
    if (state.range(0) == 0) request.arguments.insert(request.arguments.begin(), "--nofs");
    for (auto _ : state) {
        auto outcome = platform::run_process(request);
        if (!outcome) {
            state.SkipWithError(("pngquant is not installed: " + outcome.error()).c_str());
            break;
        }
        if (!outcome->succeeded()) {
            state.SkipWithError(("pngquant failed: " + outcome->stderr_text).c_str());
            break;
        }
    }
    state.SetLabel(std::string(state.range(0) ? "pngquant, dithered" : "pngquant, plain") + ", speed " +
                   std::to_string(state.range(1)));
    fs::remove_all(dir);
}
BENCHMARK(BM_PngquantReference)->Args({0, 4})->Args({1, 4})->Args({0, 10})->Args({1, 10})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BrushStroke(benchmark::State& state) {
    Bytes pixels = test_image().rgba;
    std::vector<image::StrokePoint> strokes;
    for (uint32_t i = 0; i < 200; ++i) strokes.push_back({100 + i * 3, 200 + i * 2});
    for (auto _ : state) {
        auto done = image::apply_brush_stroke_batch(pixels, kSide, kSide, strokes, 12, 0.5f);
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_BrushStroke)->Unit(benchmark::kMillisecond);

}  // namespace
