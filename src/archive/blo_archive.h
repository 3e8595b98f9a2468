#pragma once
// The archive browser's own lenient BLO reader and the process-wide table of opened
// archives. Every command that reads entries of an archive goes through open_blo_cached.
//
// An opened archive keeps its directory in memory and reads entries with pread from the
// file, checking first that it is still the file state the directory was read from; a
// file that another program truncates or replaces gives an error text, never a fault
// (as a memory mapping would), and no descriptor stays open between reads. Each open
// through the table compares the file's identity, size and times with those recorded and
// reads the file afresh when they differ.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::archive {

namespace blo_layout {
inline constexpr uint64_t kHeaderSize = 8;          // u32 version, u32 entry count
inline constexpr uint64_t kV1NameSize = 14;
inline constexpr uint64_t kV2NameSize = 32;
inline constexpr uint64_t kV1RecordSize = kV1NameSize + 8;  // name, u32 offset, u32 size
inline constexpr uint64_t kV2RecordSize = kV2NameSize + 8;
inline uint64_t name_size(uint32_t version) { return version == 1 ? kV1NameSize : kV2NameSize; }
inline uint64_t record_size(uint32_t version) { return version == 1 ? kV1RecordSize : kV2RecordSize; }
}  // namespace blo_layout

// Entries whose data cannot be answered through a 31-bit length (the raw batch answer
// marks errors with bit 31) are refused everywhere.
inline constexpr uint64_t kMaxEntrySize = (uint64_t(1) << 31) - 1;

// What identifies one state of a file: a change of any field means new contents.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtime_ns = 0, ctime_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (links followed), or nothing when it cannot be read.
std::optional<FileStamp> stat_file_stamp(const std::string& path);

// One directory record as stored: the name decoded and cut at its first NUL, case kept.
struct BloRecord {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct EntrySpan {
    uint64_t offset = 0;
    uint64_t size = 0;
};

// An opened archive. Built once, never changed, shared by reference count; the file
// descriptor is closed when the last holder lets go.
class MappedBloArchive {
public:
    MappedBloArchive(std::string path, FileStamp stamp, uint32_t version, Bytes directory,
                     std::unordered_map<std::string, EntrySpan> entries, uint64_t write_count = 0);

    uint32_t version() const { return version_; }
    // Length of the file when it was opened.
    uint64_t file_size() const { return stamp_.size; }
    const FileStamp& stamp() const { return stamp_; }
    // archive_write_count of the archive from before the file was opened.
    uint64_t write_count() const { return write_count_; }
    // The file's first bytes up to the end of the directory records that fit in the file:
    // the header and the stored records, for listings that keep order and stored names.
    ByteView directory_bytes() const { return directory_; }
    size_t entry_count() const { return entries_.size(); }

    // Looks the name up after lower-casing it; the name is not cut at a NUL.
    std::optional<EntrySpan> find_entry(std::string_view name) const;
    // The entry's bytes; nothing when offset + size passes the file's length, or when the
    // file is no longer the one the directory was read from.
    std::optional<Bytes> entry_bytes(uint64_t offset, uint64_t size) const;
    // Reads `count` bytes at `offset` into `out`, under the same checks.
    bool read_at(uint64_t offset, uint8_t* out, uint64_t count) const;

private:
    std::string path_;
    FileStamp stamp_;
    uint32_t version_;
    Bytes directory_;
    std::unordered_map<std::string, EntrySpan> entries_;
    uint64_t write_count_;
};

using BloHandle = std::shared_ptr<const MappedBloArchive>;

// Opens the archive at `path` (the text is the table key, taken exactly as given) or
// answers the handle already in the table when the file has not changed since and no
// write of this process has finished on it since.
Result<BloHandle> open_blo_cached(const std::string& path);
// Opens the archive without the table, for commands that always read the file as it is
// now; read failures are "Failed to read BLO file: {}".
Result<BloHandle> open_blo_direct(const std::string& path);
// The bytes of entry `name` of the archive at `path` (through the table), for decoding.
// Errors: the opening's text, "Entry '<name>' not found in '<path>'", "Entry '<name>' is too
// large to decode (2 GiB or more)", "Entry data extends beyond file bounds".
Result<Bytes> read_entry_to_decode(const std::string& path, const std::string& name);
// Empties the table; handles in use stay valid until dropped.
void clear_blo_cache();
// Number of paths in the table (tests and diagnostics).
size_t blo_cache_size();

// Reads a BLO from bytes already in memory the same lenient way (tests, fuzzing).
Result<std::pair<uint32_t, std::vector<BloRecord>>> parse_blo_directory(ByteView file);

// Walks directory records in stored order, stopping quietly at the first record that
// would end past `file`. `file` starts at the archive's first byte.
std::vector<BloRecord> walk_blo_records(ByteView file, uint32_t version);

// The text up to, not including, its first NUL.
std::string trim_entry_name(std::string_view name);

enum class EntryKind : uint8_t { zpk = 0, wav = 1, unknown = 2 };
EntryKind entry_kind(std::string_view name);
const char* entry_kind_text(EntryKind kind);

// UTF-8 with every ill-formed sequence replaced by U+FFFD (one per maximal subpart).
std::string decode_utf8_lossy(ByteView bytes);

// A name field as listings show it: decoded with replacement, cut at the first NUL.
std::string decode_name_field(ByteView field);

// Last write time in whole milliseconds since the Unix epoch.
Result<uint64_t> get_blo_mtime(const std::string& path);
// One element per path: [path, milliseconds or null].
std::vector<std::pair<std::string, std::optional<uint64_t>>> get_blo_mtimes(const std::vector<std::string>& paths);

// Whether anything exists at `path` (links followed, folders accepted).
bool path_exists(const std::string& path);

}  // namespace morvask::archive
