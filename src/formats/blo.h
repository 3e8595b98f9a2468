#pragma once
// BLO archives: a directory of named entries followed by their bytes.
//
//   u32 version (1 or 2), u32 entry count N, N directory records, then entry data.
//   record: name field (14 bytes in version 1, 32 in version 2, NUL padded),
//           u32 offset (from the start of the file), u32 size.
//
// The reader is strict; the writer always produces the packed, sorted form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::formats {

namespace blo_layout {
constexpr uint64_t kHeaderSize = 8;          // version, entry count
constexpr uint64_t kNameWidthV1 = 14;
constexpr uint64_t kNameWidthV2 = 32;
constexpr uint64_t kRecordTailSize = 8;      // offset, size after the name field
constexpr uint64_t kMaxPackedSize = 0xFFFFFFFFull;  // offsets and sizes are u32
constexpr uint32_t kNewArchiveVersion = 2;
}  // namespace blo_layout

// Width of the name field for a version (14 or 32); versions other than 1 use 32.
inline uint64_t blo_name_width(uint32_t version) {
    return version == 1 ? blo_layout::kNameWidthV1 : blo_layout::kNameWidthV2;
}
inline uint64_t blo_record_size(uint32_t version) { return blo_name_width(version) + blo_layout::kRecordTailSize; }

// One directory record as stored: no data copied.
struct BloDirectoryEntry {
    std::string name;  // the whole field as UTF-8 (invalid bytes as U+FFFD), trailing NULs removed
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct BloDirectory {
    uint32_t version = blo_layout::kNewArchiveVersion;
    std::vector<BloDirectoryEntry> entries;  // directory order
};

// An entry with its own copy of the data (on write `size` is the data's length).
struct BloEntry {
    std::string name;
    Bytes data;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct BloArchive {
    uint32_t version = blo_layout::kNewArchiveVersion;
    std::vector<BloEntry> entries;  // directory order
};

// The strict directory reader. Errors, checked in this order: "BLO file too small",
// "Unsupported BLO version: <n>", "Invalid BLO header", "Invalid entry header",
// "Invalid entry data" (offset + size past the end of the bytes).
Result<BloDirectory> read_blo_directory(ByteView bytes);

// The strict reader with a copy of every entry's data. Besides the directory errors it
// refuses an archive whose entries total more than the 4 GiB a BLO can hold (entries may
// share bytes, so the copies can outgrow the file).
Result<BloArchive> read_blo_bytes(ByteView bytes);

// Reads a whole archive file; a read failure is the system's error text.
Result<BloArchive> read_blo_file(const std::string& path);

// The entry's bytes inside `bytes`; the directory must come from read_blo_directory(bytes).
ByteView blo_entry_bytes(ByteView bytes, const BloDirectoryEntry& entry);

// The packed form: directory, then every entry's data in directory order. Names are cut
// to the field's width minus one at a UTF-8 character boundary. Refuses an archive of
// more than 4 GiB.
Result<Bytes> write_blo_bytes(const BloArchive& archive);

// The entry name add_zpk_to_blo stores: ".zpk" appended unless the name ends in exactly
// ".zpk", then cut to 31 bytes (never inside a UTF-8 character).
std::string zpk_entry_name(std::string_view name);

// Adds the entry to the archive at `blo_path`, or replaces the first entry of the same
// name ignoring case (in place, taking the new name's case). A missing file starts a new
// version-2 archive. A new entry is appended and the directory stably sorted by
// name_lowercase_less. The archive is written whole to "<blo_path>.tmp" and renamed over
// the original. Errors: the reader's texts, the system's text of a failed read, write or
// rename, or the 4 GiB limit.
Result<void> add_zpk_to_blo(const std::string& blo_path, std::string_view zpk_name, Bytes zpk_data);

// Writes `bytes` to "<path>.tmp" (created or truncated) and renames it over `path`, the way
// archives are replaced. On failure the error is the system's text; a partly written ".tmp"
// file may remain.
Result<void> replace_file_via_tmp(const std::string& path, ByteView bytes);

}  // namespace morvask::formats
