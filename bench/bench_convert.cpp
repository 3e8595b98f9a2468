// zpk_convert into an existing 1.35 MB archive against the same conversion into a new
// archive, both through the built program (same sheet, same sprite), with the ratio printed.
// Beside it, a bare durable replace of the same bytes (read the old file, write the new one
// to a file beside it, fsync, rename over it) into a new and into the existing archive: what
// the existing archive adds to a conversion is set against what it adds to that replace.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/file_io.h"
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

    // Milliseconds of a bare durable replace of `target` (first a copy of `start`, or absent
    // when `start` is empty) by `bytes`: the old file is read whole, the new bytes go to a
    // new file beside it, which is flushed to disk and renamed over the target. The old file
    // is read into memory mapped for the purpose, as a program's own run reads it into
    // memory it has not touched before (this process's heap is warm from earlier rounds).
    // With `warm_memory` the old file is read into this process's warm heap instead.
    double timed_replace(const std::string& start, const std::string& target, const Bytes& bytes,
                         bool warm_memory = false) const {
        std::error_code ec;
        fs::remove(target, ec);
        if (!start.empty()) fs::copy_file(start, target, ec);
        const std::string temp = target + ".replace";
        const auto begin = std::chrono::steady_clock::now();
        if (warm_memory) {
            if (fs::exists(target)) benchmark::DoNotOptimize(read_whole_file(target));
        } else if (const int old = ::open(target.c_str(), O_RDONLY | O_CLOEXEC); old >= 0) {
            struct stat info {};
            if (::fstat(old, &info) != 0) std::abort();
            const size_t size = size_t(info.st_size);
            void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) std::abort();
            for (size_t done = 0; done < size;) {
                const ssize_t got = ::read(old, static_cast<uint8_t*>(memory) + done, size - done);
                if (got <= 0) std::abort();
                done += size_t(got);
            }
            ::close(old);
            benchmark::DoNotOptimize(memory);
            ::munmap(memory, size);
        }
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0) std::abort();
        ::close(fd);
        if (::rename(temp.c_str(), target.c_str()) != 0) std::abort();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }

    // The archive a conversion leaves behind when it starts from `start` (empty: none).
    Bytes converted_bytes(const std::string& start, const std::string& target) const {
        timed(start, target);
        auto bytes = read_whole_file(target);
        if (!bytes) std::abort();
        return *bytes;
    }

    mutable std::error_code ignored_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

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

// Alternating rounds of the four runs (conversion and bare replace, each into a new and
// into the existing archive); medians of each. The goal: what the existing archive adds to
// a conversion is at most 1.3 times what it adds to the bare replace.
void BM_ExistingArchiveCostOverDurableReplace(benchmark::State& state) {
    auto& f = fixture();
    const std::string target = (f.dir / "target.blo").string();
    const Bytes into_new = f.converted_bytes("", target);
    const Bytes into_existing = f.converted_bytes(f.existing, target);
    for (auto _ : state) {
        std::vector<double> convert_new, convert_existing, replace_new, replace_existing, warm_new, warm_existing;
        for (int round = 0; round < 25; ++round) {
            convert_new.push_back(f.timed("", target));
            replace_new.push_back(f.timed_replace("", target, into_new));
            warm_new.push_back(f.timed_replace("", target, into_new, true));
            convert_existing.push_back(f.timed(f.existing, target));
            replace_existing.push_back(f.timed_replace(f.existing, target, into_existing));
            warm_existing.push_back(f.timed_replace(f.existing, target, into_existing, true));
        }
        const double convert_added = median(convert_existing) - median(convert_new);
        const double replace_added = median(replace_existing) - median(replace_new);
        const double warm_added = median(warm_existing) - median(warm_new);
        state.counters["convert_added_ms"] = convert_added;
        state.counters["replace_added_ms"] = replace_added;
        state.counters["ratio"] = convert_added / replace_added;
        state.counters["ratio_warm"] = convert_added / warm_added;
        std::printf("[bench_convert] medians: conversion %.2f ms new, %.2f ms existing; durable replace %.2f ms new, "
                    "%.2f ms existing (%.2f / %.2f ms reading into warm memory); the existing archive adds %.2f ms "
                    "to a conversion and %.2f ms to a replace (%.2f ms warm), ratio %.2f (%.2f against the warm "
                    "replace)\n",
                    median(convert_new), median(convert_existing), median(replace_new), median(replace_existing),
                    median(warm_new), median(warm_existing), convert_added, replace_added, warm_added,
                    convert_added / replace_added, convert_added / warm_added);
    }
}
BENCHMARK(BM_ExistingArchiveCostOverDurableReplace)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
