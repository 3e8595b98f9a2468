// Throughput of the sprite frame codec on a large generated frame, in megapixels per second.
#include <benchmark/benchmark.h>

#include <random>

#include "formats/zpk_codec.h"

namespace {

using namespace morvask;
using namespace morvask::formats;

constexpr uint32_t kWidth = 2048;
constexpr uint32_t kHeight = 2048;

// A sprite-like frame: transparent background with runs of colour of varied length.
Bytes generated_frame() {
    std::mt19937 random(7);
    Bytes pixels(size_t(kWidth) * kHeight, 0);
    for (uint32_t y = 0; y < kHeight; ++y) {
        uint32_t x = random() % 40;
        while (x < kWidth) {
            const uint32_t run = 1 + random() % 60;
            for (uint32_t i = 0; i < run && x + i < kWidth; ++i) pixels[size_t(y) * kWidth + x + i] = uint8_t(1 + random() % 200);
            x += run + random() % 30;
        }
    }
    return pixels;
}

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
    const Bytes coded = encode_zpk_frame(generated_frame(), kWidth, kHeight);
    const ZpkFrameInfo frame{0, 0, int16_t(kWidth), int16_t(kHeight), 0};
    for (auto _ : state) benchmark::DoNotOptimize(decode_zpk_frame(coded, frame, false));
    set_megapixels(state);
}
BENCHMARK(BM_DecodeZpkFrame)->Unit(benchmark::kMillisecond);

void BM_ScanZpkFrame(benchmark::State& state) {
    const Bytes coded = encode_zpk_frame(generated_frame(), kWidth, kHeight);
    const ZpkFrameInfo frame{0, 0, int16_t(kWidth), int16_t(kHeight), 0};
    for (auto _ : state) benchmark::DoNotOptimize(scan_zpk_frame(coded, frame, false));
    set_megapixels(state);
}
BENCHMARK(BM_ScanZpkFrame)->Unit(benchmark::kMillisecond);

}  // namespace
