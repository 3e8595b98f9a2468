#pragma once
// Opening compiled maps: the whole map, its manifest with the texture ids, a slice of its
// textures, and extraction of every texture as a PNG file into the process's temporary
// folder ("textures" inside it), with the clean-up of that folder.

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/result.h"
#include "imap/imap_file.h"
#include "imap/records.h"

namespace morvask::imap {

// A compiled map read into memory with its header checked.
struct ImapFile {
    Bytes bytes;
    ImapHeader header;
};

enum class VersionCheck { check, skip };

// Reads the file and checks size, magic and (unless skipped) the version.
Result<ImapFile> open_imap_file(const std::string& path, VersionCheck version = VersionCheck::check);
// Same checks on bytes already in memory.
Result<ImapFile> open_imap_bytes(Bytes bytes, VersionCheck version = VersionCheck::check);

Result<CompiledMapManifest> read_imap_manifest(const ImapFile& file);
Result<std::vector<CompiledTexture>> read_imap_texture_table(const ImapFile& file);
// The texture's RGBA bytes, decompressed (at most its declared size).
Result<Bytes> read_imap_texture(const ImapFile& file, const CompiledTexture& texture);

Result<CompiledMapData> load_compiled_map(const std::string& path);
Result<ImapManifestInfo> load_imap_manifest(const std::string& path);
Result<std::vector<CompiledTextureData>> load_imap_textures_batch(const std::string& path, uint64_t start_index,
                                                                  uint64_t batch_size);
Result<ImapExtractResult> extract_imap_textures_to_temp(const std::string& path);
Result<void> cleanup_temp_textures();

// The PNG file name of a texture id: path and reserved characters and spaces become "_".
std::string texture_file_name(const std::string& id);
// The folder extraction writes to.
Result<std::string> temp_textures_folder();

}  // namespace morvask::imap
