// zpk_convert into an existing 1.35 MB archive against the same conversion into a new
// archive, both through the built program (same sheet, same sprite), with the ratio printed.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "image/image_converter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace morvask;

constexpr uint64_t kExistingArchiveBytes = 1'350'000;

struct Fixture {
    fs::path dir;
    std::string sheet, existing;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "morvask-bench-convert-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        sheet = (dir / "sheet.bmp").string();
        existing = (dir / "existing.blo").string();
        write_sheet();
        // The existing archive is made by the converter itself, one sprite at a time.
        for (int i = 0; !fs::exists(existing) || fs::file_size(existing) < kExistingArchiveBytes; ++i) {
            if (convert(existing, "sprite" + std::to_string(i)) != 0) std::abort();
        }
        std::printf("[bench_convert] existing archive: %ju bytes\n", std::uintmax_t(fs::file_size(existing)));
    }
    ~Fixture() { fs::remove_all(dir, ignored_); }

    // A 256 x 128 sheet of 4 x 2 cells of 64 x 64 with noisy blocks, so a sprite takes tens of kilobytes.
    void write_sheet() {
        std::mt19937 random(11);
        const uint32_t width = 256, height = 128;
        Bytes indices(size_t(width) * height, 0);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (x % 64 > 3 && x % 64 < 60 && y % 64 > 3 && y % 64 < 60) indices[y * width + x] = uint8_t(1 + random() % 180);
        image::Palette palette;
        for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        const Bytes bmp = image::write_indexed_bmp(indices, palette, width, height);
        std::ofstream(sheet, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    }

    int convert(const std::string& blo, const std::string& name) const {
        std::vector<std::string> args = {ZPK_CONVERT_PATH, "--png",  sheet,          "--blo",  blo,   "--zpk-name",
                                         name,             "--frame-width", "64", "--frame-height", "64", "--rows",
                                         "2",              "--cols", "4"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Milliseconds of one conversion into `target`, which is first made a copy of `start`
    // (or removed when `start` is empty).
    double timed(const std::string& start, const std::string& target) const {
        std::error_code ec;
        fs::remove(target, ec);
        if (!start.empty()) fs::copy_file(start, target, ec);
        const auto begin = std::chrono::steady_clock::now();
        if (convert(target, "bench") != 0) std::abort();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }

    mutable std::error_code ignored_;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Alternating rounds; the fastest run of each side (the least disturbed by other work on
// the machine) gives the ratio.
void BM_ConvertIntoExistingVsNew(benchmark::State& state) {
    auto& f = fixture();
    const std::string target = (f.dir / "target.blo").string();
    for (auto _ : state) {
        std::vector<double> fresh, existing;
        for (int round = 0; round < 25; ++round) {
            fresh.push_back(f.timed("", target));
            existing.push_back(f.timed(f.existing, target));
        }
        const double a = *std::min_element(fresh.begin(), fresh.end());
        const double b = *std::min_element(existing.begin(), existing.end());
        state.counters["new_ms"] = a;
        state.counters["existing_ms"] = b;
        state.counters["ratio"] = b / a;
        std::printf("[bench_convert] into a new archive %.1f ms, into the 1.35 MB archive %.1f ms, ratio %.2f\n", a, b,
                    b / a);
    }
}
BENCHMARK(BM_ConvertIntoExistingVsNew)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
