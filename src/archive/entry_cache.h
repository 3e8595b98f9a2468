#pragma once
// The on-disk entry cache: copies of extracted archive entries in "zpk_cache" under the
// application data folder, one "{digest}.zpk" file per entry plus "index.json".
//
// Each record also keeps the archive's size and modification time from when the entry
// was read; a lookup ignores the record when the archive no longer matches them, so the
// cache never answers bytes the archive does not hold any more. Files are written to a
// temporary name and renamed, so a reader never sees a torn file. The folder is private
// (0700, files 0600) and its total size is bounded, the entries stored first evicted first.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "archive/blo_archive.h"
#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::archive {

// The archive state a cached entry was read from: the file's size and time, and the
// archive_write_count from before it was read (kept in memory only; records loaded from
// index.json count from 0, as every archive does at process start).
struct ArchiveVersion {
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    uint64_t write_count = 0;
    bool operator==(const ArchiveVersion&) const = default;
};
inline ArchiveVersion archive_version_of(const FileStamp& stamp, uint64_t write_count = 0) {
    return {stamp.size, stamp.mtime_ns, write_count};
}

// Bound on the bytes of all cached entries together; storing past it evicts the entries
// stored first.
inline constexpr uint64_t kDefaultCacheByteLimit = uint64_t(1) << 30;

// Index records are written to index.json once the count reaches a multiple of this.
inline constexpr size_t kIndexWriteInterval = 100;

// Creates "zpk_cache" in `app_data_dir`, makes it the cache folder and loads index.json.
Result<void> zpk_cache_init(const std::filesystem::path& app_data_dir);
// The cached bytes, or nothing (not initialised, unknown, archive changed or written since,
// file gone).
std::optional<Bytes> zpk_cache_lookup(const std::string& blo_path, const std::string& entry_name);
// Stores the bytes read from an archive in the state `version`.
Result<void> zpk_cache_store(const std::string& blo_path, const std::string& entry_name, ByteView bytes,
                             ArchiveVersion version);
// Writes index.json into `cache_dir` now.
Result<void> zpk_cache_save_index(const std::filesystem::path& cache_dir);
// The digest naming an entry's file: 64 lower-case hex characters.
std::string zpk_cache_key(const std::string& blo_path, const std::string& entry_name);

// The commands.
std::pair<uint64_t, uint64_t> get_zpk_cache_stats();
Result<void> flush_zpk_cache();
Result<void> clear_zpk_cache();

// Changes the bound on the cached bytes (tests use a small one).
void zpk_cache_set_byte_limit(uint64_t bytes);

// Forgets the folder and the index (tests only: back to the state at process start).
void zpk_cache_reset_for_tests();

}  // namespace morvask::archive
