#pragma once
// The compiled map file (".imap"): a 64-byte little-endian header, the manifest as one
// zstd frame of compact JSON, the texture table as one zstd frame of a JSON array, then
// one zstd frame of RGBA bytes per texture, back to back in table order.

#include <cstdint>
#include <string>

#include "base/byte_io.h"
#include "base/result.h"
#include "imap/records.h"

namespace morvask::imap {

namespace layout {
inline constexpr size_t kHeaderSize = 64;
inline constexpr uint32_t kMagic = 0x50414D49;  // "IMAP"
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kMagicOffset = 0;
inline constexpr size_t kVersionOffset = 4;
inline constexpr size_t kManifestOffset = 8;
inline constexpr size_t kManifestLength = 16;
inline constexpr size_t kTableOffset = 24;
inline constexpr size_t kTableLength = 32;
inline constexpr size_t kDataBase = 40;
inline constexpr int kCompressionLevel = 3;
// Caps on what one frame may decompress to, whatever the file claims.
inline constexpr uint64_t kMaxJsonBytes = uint64_t(256) << 20;
inline constexpr uint64_t kMaxTextureBytes = uint64_t(1) << 30;
}  // namespace layout

struct ImapHeader {
    uint32_t magic = layout::kMagic;
    uint32_t version = layout::kVersion;
    uint64_t manifest_offset = 0, manifest_length = 0;
    uint64_t table_offset = 0, table_length = 0;
    uint64_t data_base = 0;
};

// The header of a file whose manifest and table frames have these lengths.
ImapHeader make_imap_header(uint64_t manifest_length, uint64_t table_length);
Bytes encode_imap_header(const ImapHeader& header);
// Reads the fields of the first 64 bytes; the caller checks magic and version.
ImapHeader decode_imap_header(ByteView bytes);

// One zstd frame at the file's level.
Result<Bytes> zstd_compress(ByteView data);
// Decompresses the frames in `frame`, refusing output beyond `cap` bytes.
Result<Bytes> zstd_decompress_capped(ByteView frame, uint64_t cap);

// Builds the file from the editor's map and writes it to input.output_path (through a
// temporary file and a rename); answers the summary text.
Result<std::string> compile_map(const CompileMapInput& input);

}  // namespace morvask::imap
