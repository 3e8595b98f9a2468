// Throughput of the sprite frame codec on a large generated frame, in megapixels per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

#include "archive/zpk_display.h"
#include "formats/blo.h"
#include "formats/zpk_codec.h"
#include "formats/zpk_lint.h"
#include "formats/zpk_writer.h"

namespace {

using namespace morvask;
using namespace morvask::formats;

// Both sides must stay within 32,767, because the benchmarks narrow them to int16_t for
// ZpkFrameInfo.
constexpr uint32_t kWidth = 2048;
constexpr uint32_t kHeight = 2048;

// A sprite-like frame: transparent background with runs of colour of varied length.
Bytes generated_frame() {
    // The fixed seed gives the same frame on each run, so encoder, decoders and scan work on equal
    // pixels and their figures can be compared.
    std::mt19937 random(7);
    Bytes pixels(size_t(kWidth) * kHeight, 0);
    for (uint32_t y = 0; y < kHeight; ++y) {
        uint32_t x = random() % 40;
        while (x < kWidth) {
            const uint32_t run = 1 + random() % 60;
            // Runs are 1 to 60 pixels long, cut off at the row's end, in colours 1 to 200; 0 stays
            // reserved for the background.
            for (uint32_t i = 0; i < run && x + i < kWidth; ++i) pixels[size_t(y) * kWidth + x + i] = uint8_t(1 + random() % 200);
            // The gap may be 0, in which case two runs touch. From x = 10, a run of 5 and a gap of
            // 3 fill pixels 10 to 14 and continue at 18.
            x += run + random() % 30;
        }
    }
    return pixels;
}

// Call it after the loop, when the iteration count is final. kIsRate divides the total by the
// elapsed time: 100 iterations make about 419 megapixels, which over 2 seconds is about 210 MP/s.
void set_megapixels(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_EncodeZpkFrame(benchmark::State& state) {
    const Bytes pixels = generated_frame();
    for (auto _ : state) benchmark::DoNotOptimize(encode_zpk_frame(pixels, kWidth, kHeight));
    set_megapixels(state);
}
BENCHMARK(BM_EncodeZpkFrame)->Unit(benchmark::kMillisecond);

void BM_DecodeZpkFrame(benchmark::State& state) {
    // Encoding happens before the loop, so the timing holds the decoder alone.
    const Bytes coded = encode_zpk_frame(generated_frame(), kWidth, kHeight);
    const ZpkFrameInfo frame{0, 0, int16_t(kWidth), int16_t(kHeight), 0};
    for (auto _ : state) benchmark::DoNotOptimize(decode_zpk_frame(coded, frame, false));
    set_megapixels(state);
}
BENCHMARK(BM_DecodeZpkFrame)->Unit(benchmark::kMillisecond);

// Takes the same coded frame and arguments as the strict decode above, so the two times can be set
// side by side.
void BM_ScanZpkFrame(benchmark::State& state) {
    const Bytes coded = encode_zpk_frame(generated_frame(), kWidth, kHeight);
    const ZpkFrameInfo frame{0, 0, int16_t(kWidth), int16_t(kHeight), 0};
    for (auto _ : state) benchmark::DoNotOptimize(scan_zpk_frame(coded, frame, false));
    set_megapixels(state);
}
BENCHMARK(BM_ScanZpkFrame)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The lenient display decoder on the same frame as the strict decoder above, with the
// ratio of the two printed.
void BM_LenientDecodeZpkFrame(benchmark::State& state) {
    const Bytes coded = encode_zpk_frame(generated_frame(), kWidth, kHeight);
    Bytes pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        // The buffer is reused, so it is zeroed to give each decode the same start; this fill
        // counts towards the measured time.
        std::fill(pixels.begin(), pixels.end(), 0);
        archive::decode_frame_lenient(coded, 0, pixels.data(), pixels.size(), kWidth, kHeight);
        benchmark::DoNotOptimize(pixels.data());
    }
    set_megapixels(state);
}
BENCHMARK(BM_LenientDecodeZpkFrame)->Unit(benchmark::kMillisecond);

// Returns the fastest round, the one least disturbed by other work on the machine. With no rounds
// it returns the starting value 1e30.
double best_ms(const std::function<void()>& work, int rounds) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_LenientOverStrictRatio(benchmark::State& state) {
    const Bytes coded = encode_zpk_frame(generated_frame(), kWidth, kHeight);
    const ZpkFrameInfo frame{0, 0, int16_t(kWidth), int16_t(kHeight), 0};
    Bytes pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        // Both fill a fresh frame buffer: the strict decoder allocates its own.
        const double strict = best_ms([&] { benchmark::DoNotOptimize(decode_zpk_frame(coded, frame, false)); }, 20);
        const double lenient = best_ms(
            [&] {
                // Allocated inside the timed work to match the strict decoder; moving it out would
                // favour the lenient side.
                Bytes out(size_t(kWidth) * kHeight, 0);
                archive::decode_frame_lenient(coded, 0, out.data(), out.size(), kWidth, kHeight);
                benchmark::DoNotOptimize(out.data());
            },
            20);
        // Below 1 when the lenient decoder is faster: 6 ms against 8 ms gives 0.75.
        state.counters["ratio"] = lenient / strict;
        std::printf("[bench_formats] 2048x2048 frame: strict %.2f ms, lenient %.2f ms, ratio %.2f\n", strict, lenient,
                    lenient / strict);
    }
}
// One iteration suffices, since each side is already run 20 times inside it.
BENCHMARK(BM_LenientOverStrictRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The strict archive lint over an archive of 48 sprites of 4 x 2 noisy 64 x 64 cells
// (about 1.37 MB, the size zpk_convert's re-check meets in bench_convert).
Bytes sprite_archive() {
    std::mt19937 random(11);
    const uint32_t width = 256, height = 128;
    Bytes indices(size_t(width) * height, 0);
    // Noise fills columns and rows 4 to 59 of each cell, a 56 x 56 block, and leaves a border of
    // zeros 4 pixels wide.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (x % 64 > 3 && x % 64 < 60 && y % 64 > 3 && y % 64 < 60) indices[y * width + x] = uint8_t(1 + random() % 180);
    ZpkPalette palette{};
    ZpkEncodeParams params;
    params.frame_width = 64;
    params.frame_height = 64;
    params.rows = 2;
    params.columns = 4;
    const Bytes sprite = *encode_zpk_sheet(params, indices, palette);
    std::optional<Bytes> archive;
    // Starts with no archive and feeds each result into the next call, so the archive grows by one
    // sprite at a time. The same sprite bytes go in under 48 different names, sprite0 to sprite47.
    for (int i = 0; i < 48; ++i) archive = *add_zpk_to_blo_bytes(archive, "sprite" + std::to_string(i), sprite);
    return *archive;
}

void BM_LintBlo(benchmark::State& state) {
    // Built once outside the loop; the lint then reads the same bytes in each iteration.
    const Bytes archive = sprite_archive();
    for (auto _ : state) benchmark::DoNotOptimize(lint_blo(archive, true, 0));
    // Total bytes linted, from which the library reports a throughput per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.size()));
}
BENCHMARK(BM_LintBlo)->Unit(benchmark::kMillisecond);

}  // namespace
