#pragma once
// BLO archives: a directory of named entries followed by their bytes.
//
//   u32 version (1 or 2), u32 entry count N, N directory records, then entry data.
//   record: name field (14 bytes in version 1, 32 in version 2, NUL padded),
//           u32 offset (from the start of the file), u32 size.
//
// The reader is strict; the writer always produces the packed, sorted form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_io.h"
#include "base/file_io.h"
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

// The archive file as the writer finds it: its bytes (with `room` bytes of spare capacity,
// for a read back of the new archive into the same buffer), or nothing when its metadata
// cannot be read (a new archive is started then). A read failure is the system's text.
Result<std::optional<Bytes>> read_blo_for_update(const std::string& blo_path, uint64_t room = 0);

// A packed archive before it is joined: the header and directory, then views of every
// entry's data in order (into the bytes it was made from, which must outlive it).
struct PackedBlo {
    Bytes head;
    std::vector<ByteView> data;
    uint64_t size() const;
    Bytes bytes() const;
    // Writes the archive to `file` piece by piece, without joining it first.
    Result<void> write_to(ReplacingFile& file) const;
};

// add_zpk_to_blo_bytes without joining the result.
Result<PackedBlo> pack_with_zpk(const std::optional<Bytes>& existing, std::string_view zpk_name, ByteView zpk_data);

// The archive bytes after adding the entry to `existing` (nothing: a new version-2
// archive), or replacing the first entry of the same name ignoring case (in place, taking
// the new name's case). A new entry is appended and the directory stably sorted by
// name_lowercase_less. Errors: the reader's texts or the 4 GiB limit.
Result<Bytes> add_zpk_to_blo_bytes(const std::optional<Bytes>& existing, std::string_view zpk_name, ByteView zpk_data);

// Adds the entry to the archive at `blo_path` (read_blo_for_update, add_zpk_to_blo_bytes),
// and replaces the file whole through a new temporary file beside it. Errors: the reader's
// texts, the system's text of a failed read, write or rename, or the 4 GiB limit.
Result<void> add_zpk_to_blo(const std::string& blo_path, std::string_view zpk_name, Bytes zpk_data);

// The version an archive read by read_blo_for_update has, or will have when new.
uint32_t blo_version_for_update(const std::optional<Bytes>& existing);

// Refuses a sprite name that would not be stored as given: empty, holding "/", "\" or
// "..", or too long for the archive's name field once ".zpk" is added.
Result<void> check_sprite_name(std::string_view zpk_name, uint32_t archive_version);

}  // namespace morvask::formats
