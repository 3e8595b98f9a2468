/*
 * Opens a compiled map in stages and turns its parts into answers. The whole file is read into
 * memory and its header decoded and checked; the header's offsets then lead to the manifest, to
 * the texture table and, through a table entry, to one texture's frame. A range is tested against
 * the file size before a view of it is taken, and decompression runs under a cap. The path-taking
 * readers open the file afresh and keep nothing between calls. Extraction alone tolerates single
 * textures that fail, and it shares one temporary folder with the clean-up.
 */
#include "imap/imap_readers.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <unordered_set>

#include "archive/worker_pool.h"
#include "base/base64.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/os_error.h"
#include "image/png_codec.h"
#include "platform/temp_dir.h"

namespace morvask::imap {

namespace {

// A view, not a copy: it is valid only while the decompressed bytes live, so the callers hold
// those in a local until parsing has returned.
std::string_view as_text(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The bytes [offset, offset + length) when they lie inside the file.
std::optional<ByteView> file_range(const Bytes& bytes, uint64_t offset, uint64_t length) {
    // Subtracting after the first test keeps the arithmetic from wrapping, which offset + length
    // could do with values near the 64-bit limit. In a 100-byte file, offset 90 with length 20
    // fails because only 10 bytes remain; offset 100 with length 0 gives an empty view.
    if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
    return ByteView(bytes.data() + offset, static_cast<size_t>(length));
}

// Width and height are copied from the table as declared; they are not compared with the number of
// bytes that came out of the frame.
Result<CompiledTextureData> read_texture_data(const ImapFile& file, const CompiledTexture& texture) {
    auto rgba = read_imap_texture(file, texture);
    if (!rgba) return std::move(rgba).take_error();
    return CompiledTextureData{texture.id, texture.width, texture.height, base64_encode(*rgba)};
}

}  // namespace

Result<ImapFile> open_imap_bytes(Bytes bytes, VersionCheck version) {
    // Must come before the header is decoded, since the decoder reads a fixed 64 bytes.
    if (bytes.size() < layout::kHeaderSize) return make_error("Invalid .imap file: too small");
    // The bytes move into the result first and the header is decoded from their new place, because
    // the parameter is no longer usable after the move.
    ImapFile file{std::move(bytes), {}};
    file.header = decode_imap_header(file.bytes);
    if (file.header.magic != layout::kMagic) return make_error("Invalid .imap file: bad magic bytes");
    // Magic is tested even when the version check is skipped, so a file of another kind is refused
    // either way.
    if (version == VersionCheck::check && file.header.version != layout::kVersion)
        return make_error("Unsupported .imap version: " + std::to_string(file.header.version) + " (expected " +
                          std::to_string(layout::kVersion) + ")");
    return file;
}

Result<ImapFile> open_imap_file(const std::string& path, VersionCheck version) {
    auto bytes = read_whole_file(path);
    if (!bytes) return make_error("Failed to read .imap file: " + bytes.error());
    return open_imap_bytes(std::move(*bytes), version);
}

Result<CompiledMapManifest> read_imap_manifest(const ImapFile& file) {
    // The header's offsets and lengths come straight from the file, so they are tested here, at
    // the point of use, and not when the file is opened.
    auto range = file_range(file.bytes, file.header.manifest_offset, file.header.manifest_length);
    if (!range) return make_error("Invalid .imap file: the manifest lies outside the file");
    auto text = zstd_decompress_capped(*range, layout::kMaxJsonBytes);
    if (!text) return make_error("Failed to decompress manifest: " + text.error());
    auto manifest = parse_imap_manifest(as_text(*text));
    if (!manifest) return make_error("Failed to parse manifest: " + manifest.error());
    return manifest;
}

Result<std::vector<CompiledTexture>> read_imap_texture_table(const ImapFile& file) {
    auto range = file_range(file.bytes, file.header.table_offset, file.header.table_length);
    if (!range) return make_error("Invalid .imap file: the texture table lies outside the file");
    auto text = zstd_decompress_capped(*range, layout::kMaxJsonBytes);
    if (!text) return make_error("Failed to decompress texture table: " + text.error());
    auto table = parse_imap_texture_table(as_text(*text));
    if (!table) return make_error("Failed to parse texture table: " + table.error());
    return table;
}

Result<Bytes> read_imap_texture(const ImapFile& file, const CompiledTexture& texture) {
    const uint64_t base = file.header.data_base;
    // Offsets count from the data base, and the sum is tested before it is formed: a wrapped sum
    // could land on a small offset that passes the range test.
    if (texture.offset > UINT64_MAX - base) return make_error("Invalid texture data bounds for: " + texture.id);
    auto range = file_range(file.bytes, base + texture.offset, texture.compressed_size);
    if (!range) return make_error("Invalid texture data bounds for: " + texture.id);
    // The smaller of the declared size and the 1 GiB limit is the cap. An entry declaring 16 bytes
    // may yield at most 16, and one declaring 4 GiB is still held to 1 GiB. A shorter result is
    // returned as it is.
    auto rgba = zstd_decompress_capped(*range, std::min(texture.uncompressed_size, layout::kMaxTextureBytes));
    if (!rgba) return make_error("Failed to decompress texture " + texture.id + ": " + rgba.error());
    return rgba;
}

Result<CompiledMapData> load_compiled_map(const std::string& path) {
    auto file = open_imap_file(path);
    if (!file) return std::move(file).take_error();
    auto manifest = read_imap_manifest(*file);
    if (!manifest) return std::move(manifest).take_error();
    auto table = read_imap_texture_table(*file);
    if (!table) return std::move(table).take_error();
    CompiledMapData data{std::move(*manifest), {}};
    // Textures are decoded one after another in table order, and the first failure drops the whole
    // map, so a successful answer holds one texture for each table entry.
    data.textures.reserve(table->size());
    for (const auto& texture : *table) {
        auto encoded = read_texture_data(*file, texture);
        if (!encoded) return std::move(encoded).take_error();
        data.textures.push_back(std::move(*encoded));
    }
    return data;
}

Result<ImapManifestInfo> load_imap_manifest(const std::string& path) {
    auto file = open_imap_file(path);
    if (!file) return std::move(file).take_error();
    auto manifest = read_imap_manifest(*file);
    if (!manifest) return std::move(manifest).take_error();
    auto table = read_imap_texture_table(*file);
    if (!table) return std::move(table).take_error();
    // Only the manifest and table frames are decompressed here; the pixel data stays packed. The
    // count is the table's length, so it equals the number of ids, repeats included.
    ImapManifestInfo info{std::move(*manifest), collect_texture_ids(*table), table->size()};
    return info;
}

Result<std::vector<CompiledTextureData>> load_imap_textures_batch(const std::string& path, uint64_t start_index,
                                                                  uint64_t batch_size) {
    auto file = open_imap_file(path, VersionCheck::skip);
    if (!file) return std::move(file).take_error();
    auto table = read_imap_texture_table(*file);
    if (!table) return std::move(table).take_error();
    const uint64_t count = table->size();
    // Comparing with what remains avoids overflow for a huge batch size. With 10 textures, start 8
    // and batch 5 give end 10, so entries 8 and 9 are returned; start 12 gives end 12 and an empty
    // answer, not an error.
    const uint64_t end = start_index >= count ? start_index : start_index + std::min(batch_size, count - start_index);
    std::vector<CompiledTextureData> out;
    for (uint64_t i = start_index; i < end; ++i) {
        auto encoded = read_texture_data(*file, (*table)[i]);
        if (!encoded) return std::move(encoded).take_error();
        out.push_back(std::move(*encoded));
    }
    return out;
}

// Different ids can give the same name: "a/b" and "a:b" both become "a_b.png". A caller that
// writes several files has to settle such clashes itself.
std::string texture_file_name(const std::string& id) {
    std::string name = id;
    for (char& c : name) {
        // NUL too: it would cut the name short at the system call.
        if (std::string_view("|<>\"?/\\*: ").find(c) != std::string_view::npos || c == '\0') c = '_';
    }
    return name + ".png";
}

// Extraction and clean-up both take the path from here, so they agree on the folder. It only
// builds the path; creating the folder is left to extraction.
Result<std::string> temp_textures_folder() {
    auto root = platform::private_temp_dir();
    if (!root) return std::move(root).take_error();
    return *root + "/textures";
}

Result<ImapExtractResult> extract_imap_textures_to_temp(const std::string& path) {
    auto file = open_imap_file(path);
    if (!file) return std::move(file).take_error();
    auto manifest = read_imap_manifest(*file);
    if (!manifest) return std::move(manifest).take_error();
    auto table = read_imap_texture_table(*file);
    if (!table) return std::move(table).take_error();

    auto folder = temp_textures_folder();
    if (!folder) return make_error("Failed to create temp directory: " + folder.error());
    if (auto made = create_private_folder(*folder); !made)
        return make_error("Failed to create temp directory: " + made.error());

    // Has to run before the parallel step, because the tasks below turn off their own sweep.
    remove_stale_temp_files(*folder);

    // Names are settled before the parallel step, so no two tasks write one file.
    std::vector<std::string> paths;
    std::unordered_set<std::string> used;
    for (const auto& texture : *table) {
        const std::string name = texture_file_name(texture.id);
        std::string chosen = name;
        // The insertion is also the test: it succeeds only for an unused name. Dropping the last 4
        // characters removes ".png" before the number is added, so three entries with id "a"
        // become a.png, a_2.png and a_3.png.
        for (int n = 2; !used.insert(chosen).second; ++n)
            chosen = name.substr(0, name.size() - 4) + "_" + std::to_string(n) + ".png";
        paths.push_back(*folder + "/" + chosen);
    }

    const ImapFile& bytes = *file;
    auto results = archive::ordered_parallel_map(table->size(), [&](size_t i) -> Result<std::string> {
        const CompiledTexture& texture = (*table)[i];
        auto rgba = read_imap_texture(bytes, texture);
        if (!rgba) return std::move(rgba).take_error();
        uint64_t needed = 0;
        // Four bytes per pixel: a 2 by 2 texture needs 16. With large declared sides the product
        // can exceed 64 bits, so the overflow is caught before the comparison. Bytes beyond the
        // needed count are left out of the image.
        if (__builtin_mul_overflow(uint64_t(texture.width), uint64_t(texture.height), &needed) ||
            __builtin_mul_overflow(needed, uint64_t(4), &needed) || needed > rgba->size())
            return make_error("Failed to create image buffer for " + texture.id);
        auto png = image::encode_png_rgba(texture.width, texture.height, ByteView(rgba->data(), needed));
        if (!png) return make_error("Failed to save texture " + texture.id + ": " + png.error());
        const std::string create_prefix = "Failed to create file for " + texture.id + ": ";
        const std::string save_prefix = "Failed to save texture " + texture.id + ": ";
        AtomicWriteOptions options;
        options.sync = false;
        options.remove_leftovers = false;  // swept once for the whole folder above
        options.create_error_prefix = create_prefix;
        options.write_error_prefix = save_prefix;
        if (auto written = write_file_atomically(paths[i], *png, options); !written) return std::move(written).take_error();
        return paths[i];
    });

    ImapExtractResult result{std::move(*manifest), {}};
    std::vector<std::string> errors;
    for (size_t i = 0; i < results.size(); ++i) {
        // Results are matched to table entries by index. A failed texture is logged and left out,
        // so the answer may hold fewer paths than the table has entries.
        if (results[i]) {
            result.texture_paths.emplace_back((*table)[i].id, std::move(*results[i]));
        } else {
            log_line("[extract_imap] ", "Warning: " + results[i].error());
            errors.push_back(results[i].error());
        }
    }
    // Fails only when nothing at all was extracted from a table that had entries; an empty table
    // is a success with no paths.
    if (result.texture_paths.empty() && !table->empty()) {
        std::string joined;
        for (size_t i = 0; i < errors.size(); ++i) joined += (i ? "; " : "") + errors[i];
        return make_error("All textures failed to extract: " + joined);
    }
    return result;
}

Result<void> cleanup_temp_textures() {
    auto folder = temp_textures_folder();
    if (!folder) return make_error("Failed to clean up temp textures: " + folder.error());
    std::error_code error;
    // The error_code overload reports failure without throwing, and a folder that does not exist
    // counts as success, so cleaning up twice does no harm.
    std::filesystem::remove_all(*folder, error);
    if (error) return make_error("Failed to clean up temp textures: " + error.message());
    return {};
}

}  // namespace morvask::imap
