/*
 * Compiles a map into a single .imap file made of a fixed-size header, a compressed JSON manifest,
 * a compressed JSON texture table and the compressed pixels of each texture. Textures are prepared
 * in parallel, then gathered in id order to assign their offsets, after which the table, the
 * header and finally the file can be produced. A texture that fails is skipped and reported, while
 * a failure in the manifest, the table or the writing ends the compile. The header decoder and the
 * size-limited decompressor serve the reading direction.
 */
#include "imap/imap_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include <zstd.h>

#include "archive/worker_pool.h"
#include "base/base64.h"
#include "base/file_io.h"
#include "base/log.h"
#include "image/png_codec.h"

namespace morvask::imap {

// The sections follow each other without gaps, so each offset is the previous offset plus its
// length. A manifest of 100 bytes and a table of 40 put the table at header size + 100 and the
// data at header size + 140. Magic and version keep the values ImapHeader starts with.
ImapHeader make_imap_header(uint64_t manifest_length, uint64_t table_length) {
    ImapHeader header;
    header.manifest_offset = layout::kHeaderSize;
    header.manifest_length = manifest_length;
    header.table_offset = header.manifest_offset + manifest_length;
    header.table_length = table_length;
    header.data_base = header.table_offset + table_length;
    return header;
}

// The order of the writes is the file format: every field must land on the offset that
// decode_imap_header reads it from.
Bytes encode_imap_header(const ImapHeader& header) {
    ByteWriter out;
    out.reserve(layout::kHeaderSize);
    out.u32_le(header.magic);
    out.u32_le(header.version);
    out.u64_le(header.manifest_offset);
    out.u64_le(header.manifest_length);
    out.u64_le(header.table_offset);
    out.u64_le(header.table_length);
    out.u64_le(header.data_base);
    // Two 32-bit and five 64-bit fields make 48 bytes, and zeros fill the rest. The header size
    // must not drop below that, or this unsigned subtraction would wrap.
    out.zeros(layout::kHeaderSize - out.size());
    return out.take();
}

// Reads at fixed offsets without looking at the length, so the caller must pass a complete header.
// Magic and version are returned as found, for the caller to judge.
ImapHeader decode_imap_header(ByteView bytes) {
    ImapHeader header;
    const uint8_t* p = bytes.data();
    header.magic = load_u32_le(p + layout::kMagicOffset);
    header.version = load_u32_le(p + layout::kVersionOffset);
    header.manifest_offset = load_u64_le(p + layout::kManifestOffset);
    header.manifest_length = load_u64_le(p + layout::kManifestLength);
    header.table_offset = load_u64_le(p + layout::kTableOffset);
    header.table_length = load_u64_le(p + layout::kTableLength);
    header.data_base = load_u64_le(p + layout::kDataBase);
    return header;
}

Result<Bytes> zstd_compress(ByteView data) {
    // ZSTD_compressBound gives the worst-case size, so a single call has enough room; the buffer
    // is cut to the real length afterwards.
    Bytes out(ZSTD_compressBound(data.size()));
    const size_t written = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), layout::kCompressionLevel);
    if (ZSTD_isError(written)) return make_error(ZSTD_getErrorName(written));
    out.resize(written);
    return out;
}

// Decompresses without letting the output buffer grow past the cap. A declared size above the cap
// is refused at once, and a frame that declares none is caught by the growth check in the loop.
Result<Bytes> zstd_decompress_capped(ByteView frame, uint64_t cap) {
    const unsigned long long declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) return make_error("not a zstd frame");
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > cap)
        return make_error("frame declares " + std::to_string(declared) + " bytes, more than the limit of " +
                          std::to_string(cap));
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!ctx) return make_error("out of memory");
    // Grow the output as bytes arrive: a small frame's claim alone never sizes the buffer.
    uint64_t first = declared != ZSTD_CONTENTSIZE_UNKNOWN ? declared : frame.size() * 4;
    // A 100-byte frame declaring 1 GB under a larger cap starts with 100 * 1024 + 65536 = 167936
    // bytes, and the buffer doubles only as real output fills it.
    first = std::min<uint64_t>(std::min<uint64_t>(first, cap), uint64_t(frame.size()) * 1024 + 65536);
    // At least one byte, because doubling an empty buffer would never make it larger.
    Bytes out(static_cast<size_t>(std::max<uint64_t>(first, 1)));
    ZSTD_inBuffer in{frame.data(), frame.size(), 0};
    size_t produced = 0;
    for (;;) {
        // Runs before each call so that the decoder has room to write. A full buffer already at
        // the cap means the frame still had something to deliver.
        if (produced == out.size()) {
            if (out.size() >= cap)
                return make_error("decompressed data exceeds the limit of " + std::to_string(cap) + " bytes");
            out.resize(static_cast<size_t>(std::min<uint64_t>(cap, uint64_t(out.size()) * 2)));
        }
        ZSTD_outBuffer o{out.data() + produced, out.size() - produced, 0};
        const size_t status = ZSTD_decompressStream(ctx.get(), &o, &in);
        if (ZSTD_isError(status)) return make_error(ZSTD_getErrorName(status));
        produced += o.pos;
        // A status of 0 means that the frame is complete and flushed. If input remains at that
        // point, the loop carries on and decodes it as a further frame appended to the same
        // output, under the same cap.
        if (in.pos == in.size) {
            if (status == 0) break;
            // With the input used up and space left in the output, the decoder can only be waiting
            // for bytes that will not come. A full output may just mean that more is waiting to be
            // flushed, so that case loops again.
            if (o.pos < o.size) return make_error("truncated zstd frame");
        }
    }
    out.resize(produced);
    return out;
}

namespace {

struct LoadedTexture {
    uint32_t width = 0, height = 0;
    Bytes rgba;
};

std::string hex_list(ByteView bytes) {
    std::string out = "[";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Two hex digits and the terminator need three characters.
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
        if (i) out += ", ";
        out += cell;
    }
    return out + "]";
}

// `log` collects the texture's diagnostic lines, written in id order once all are loaded.
Result<LoadedTexture> load_texture_file(const std::string& path, std::vector<std::string>& log) {
    struct stat info{};
    // Tested separately so that a missing file gets its own message instead of a general read
    // error.
    if (::stat(path.c_str(), &info) != 0) return make_error("File does not exist: " + path);
    auto bytes = read_whole_file(path);
    if (!bytes) return make_error("Failed to read file " + path + ": " + bytes.error());
    // The diagnostic line below views the first 8 bytes, so shorter files have to be turned away
    // before it.
    if (bytes->size() < 8)
        return make_error("File too small (" + std::to_string(bytes->size()) + " bytes): " + path);
    static constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The signature is only logged for comparison and decides nothing; whether the file is usable
    // is up to decode_image. The line is added before decoding so that it is there when decoding
    // fails.
    log.push_back("Debug: " + path + " - first 8 bytes: " + hex_list(ByteView(bytes->data(), 8)) +
                  ", expected PNG: " + hex_list(kPngSignature));
    auto image = image::decode_image(*bytes);
    if (!image) return make_error("Failed to decode image " + path + ": " + image.error());
    return LoadedTexture{image->width, image->height, std::move(image->rgba)};
}

// Handles only textures given by path, since compile_map looks for embedded data before it calls
// this.
Result<LoadedTexture> load_texture(const CompileMapInput& input, const std::string& id, std::vector<std::string>& log) {
    if (auto path = input.texture_paths.find(id); path != input.texture_paths.end())
        return load_texture_file(path->second, log);
    return make_error("Missing texture path or embedded data for: " + id);
}

// A texture's compressed frame and the length of its RGBA bytes.
struct CompressedTexture {
    Bytes blob;
    uint64_t rgba_size = 0;
};

using CompressionContext = std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)>;

// One context per pool thread, kept for the thread's next texture.
ZSTD_CCtx* thread_compression_context() {
    // Initialised once per thread and freed when the thread ends. If creation fails the pointer is
    // null, and it stays null for that thread, so callers must test it.
    thread_local CompressionContext context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    return context.get();
}

// Slices of this many base64 characters are decoded and compressed one after the other, so
// the decoded pixels never exist whole and each slice is compressed while still in cache.
constexpr size_t kBase64Slice = size_t(64) << 10;  // a multiple of 4

// The length base64_decode gives for a text it accepts.
uint64_t decoded_length(std::string_view text) {
    // For other texts the length must be a multiple of 4, which also makes looking at the
    // second-last character valid. "QQ==" gives 1 * 3 - 2 = 1 byte and "QUI=" gives 2.
    if (text.empty()) return 0;
    const size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    return uint64_t(text.size() / 4) * 3 - padding;
}

// Decodes the texture's base64 text and compresses the pixels into one frame at the file's
// level. A text base64_decode refuses gives its error text through `decode_error`; a
// compressor failure is the answer's error.
Result<CompressedTexture> compress_embedded_texture(std::string_view text, std::optional<std::string>& decode_error) {
    // The error is read without testing the result, so this relies on base64_decode refusing every
    // length that is not a multiple of 4.
    if (text.size() % 4 != 0) {
        decode_error = base64_decode(text).error();
        return make_error(*decode_error);
    }
    ZSTD_CCtx* context = thread_compression_context();
    if (!context) return make_error("out of memory");
    const uint64_t rgba_size = decoded_length(text);
    // The thread's previous texture may have stopped halfway through a frame, so both the session
    // and its parameters are cleared before reuse.
    ZSTD_CCtx_reset(context, ZSTD_reset_session_and_parameters);
    size_t status = ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, layout::kCompressionLevel);
    // Streaming would otherwise leave the total size unknown. Pledging it stores the size in the
    // frame header, where zstd_decompress_capped looks for it, and makes zstd report an error if
    // the bytes fed in do not add up to it. It must be set before the first compression call.
    if (!ZSTD_isError(status)) status = ZSTD_CCtx_setPledgedSrcSize(context, rgba_size);
    if (ZSTD_isError(status)) return make_error(ZSTD_getErrorName(status));

    CompressedTexture out;
    out.rgba_size = rgba_size;
    // Reserving the worst case up front spares the appends below from repeatedly moving the data.
    out.blob.reserve(ZSTD_compressBound(static_cast<size_t>(rgba_size)));
    // One output buffer per thread, reused across textures; its contents matter only between a
    // compression call and the append after it.
    thread_local Bytes staging(ZSTD_CStreamOutSize());
    size_t position = 0;
    // The body runs at least once, so an empty text still produces a complete, empty frame.
    do {
        // Whole groups of 4 characters decode independently, so a full slice of 65536 characters
        // yields 49152 bytes without needing its neighbours.
        const std::string_view slice = text.substr(position, kBase64Slice);
        position += slice.size();
        const bool last = position >= text.size();
        // Padding belongs only at the very end; the whole text's decode words the refusal.
        Result<Bytes> pixels = !last && slice.back() == '=' ? make_error("") : base64_decode(slice);
        if (!pixels) {
            // Decoding the full text again is only done on failure, so that the message describes
            // the whole text rather than one slice.
            Result<Bytes> whole = base64_decode(text);
            decode_error = whole ? std::string("Invalid base64") : whole.error();
            return make_error(*decode_error);
        }
        ZSTD_inBuffer in{pixels->data(), pixels->size(), 0};
        const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
        for (;;) {
            ZSTD_outBuffer o{staging.data(), staging.size(), 0};
            const size_t remaining = ZSTD_compressStream2(context, &o, &in, mode);
            if (ZSTD_isError(remaining)) return make_error(ZSTD_getErrorName(remaining));
            out.blob.insert(out.blob.end(), staging.data(), staging.data() + o.pos);
            // Earlier slices are finished once their input is consumed, even if zstd still holds
            // some output back. The last slice must go on until nothing remains to be flushed,
            // otherwise the frame would lack its end.
            if (last ? remaining == 0 : in.pos == in.size) break;
        }
    } while (position < text.size());
    return out;
}

// The first number that JSON cannot carry (NaN or an infinity), named by where it sits.
std::optional<std::string> find_non_finite(const Json& value, const std::string& where) {
    // Searches depth first and stops at the first hit. The path is built on the way down, so a NaN
    // under key "b" in the third element of array "a" is reported as "a[2].b".
    if (value.is_number_float() && !std::isfinite(value.get<double>())) return where;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (auto found = find_non_finite(it.value(), where.empty() ? it.key() : where + "." + it.key())) return found;
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i)
            if (auto found = find_non_finite(value[i], where + "[" + std::to_string(i) + "]")) return found;
    }
    return std::nullopt;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

// Returns a summary text on success, including any skipped textures. Its error cases are a
// manifest or table that cannot be stored, a map whose textures all failed, and a file that could
// not be written.
Result<std::string> compile_map(const CompileMapInput& input) {
    CompiledMapManifest manifest;
    manifest.name = input.map_name;
    manifest.version = layout::kVersion;
    manifest.objects = input.objects;
    manifest.floor_tiles = input.floor_tiles;
    manifest.turrets = input.turrets;
    manifest.camera_x = input.camera_x;
    manifest.camera_y = input.camera_y;
    manifest.zoom = input.zoom;
    manifest.grid_size = input.grid_size;
    manifest.asset_scale = input.asset_scale;
    // Built and checked before any texture is touched, so a bad number fails the compile before
    // the expensive work. The same value is serialised further down.
    const Json manifest_json = manifest_to_json(manifest);
    // Such a number would be stored as null and the file would no longer read back.
    if (auto where = find_non_finite(manifest_json, ""))
        return make_error("Failed to serialize manifest: the number at " + *where + " is not finite");

    // Sorted, so the same map always compiles to the same bytes.
    std::set<std::string> ids;
    // The set also removes duplicates, so a texture shared by several objects and tiles is loaded
    // and stored once.
    for (const auto& object : input.objects) ids.insert(object.asset_id);
    for (const auto& tile : input.floor_tiles) ids.insert(tile.texture_id);

    // Textures load and compress side by side on the shared pool; their results, and their
    // diagnostic lines, are then taken in id order, so the file is the same as one built
    // texture by texture.
    struct Prepared {
        // Everything a worker produces for one texture, including its messages, so that the
        // workers need no shared log or lock.
        std::vector<std::string> log;
        std::optional<std::string> error;
        uint32_t width = 0, height = 0;
        uint64_t rgba_size = 0;
        Bytes blob;
    };
    const std::vector<std::string> id_list(ids.begin(), ids.end());
    // The callback runs on pool threads. It only reads the input and id_list and writes to its own
    // result, and any state added here must keep to that.
    auto prepared = archive::ordered_parallel_map(id_list.size(), [&](size_t i) {
        const std::string& id = id_list[i];
        Prepared out;
        // Embedded data wins over a path with the same id, and a failure in it does not fall back
        // to the path.
        if (auto embedded = input.embedded_textures.find(id); embedded != input.embedded_textures.end()) {
            std::optional<std::string> decode_error;
            auto compressed = compress_embedded_texture(embedded->second.rgba_base64, decode_error);
            // A refused text also makes the call itself return an error, so this case has to be
            // tested first to be told apart from a compressor failure.
            if (decode_error) {
                const std::string text = "Failed to decode embedded texture " + id + ": " + *decode_error;
                out.log.push_back("Warning: Skipping texture '" + id + "': " + text);
                out.error = text;
            } else if (!compressed) {
                out.log.push_back("Warning: Failed to compress '" + id + "': " + compressed.error());
                out.error = "compression failed";
            } else {
                out.width = embedded->second.width;
                out.height = embedded->second.height;
                // The uncompressed length is kept for the table, since the blob's own size is the
                // compressed one.
                out.rgba_size = compressed->rgba_size;
                out.blob = std::move(compressed->blob);
            }
            return out;
        }
        auto texture = load_texture(input, id, out.log);
        if (!texture) {
            out.log.push_back("Warning: Skipping texture '" + id + "': " + texture.error());
            out.error = texture.error();
            return out;
        }
        auto blob = zstd_compress(texture->rgba);
        if (!blob) {
            out.log.push_back("Warning: Failed to compress '" + id + "': " + blob.error());
            out.error = "compression failed";
            return out;
        }
        out.width = texture->width;
        out.height = texture->height;
        out.rgba_size = texture->rgba.size();
        out.blob = std::move(*blob);
        return out;
    });

    std::vector<CompiledTexture> table;
    std::vector<Bytes> blobs;
    std::vector<std::string> skipped;
    // Doubles as the offset of the next blob, counted from the start of the data section. Blobs of
    // 500 and 300 bytes get the offsets 0 and 500, and the total ends at 800.
    uint64_t data_size = 0;
    for (size_t i = 0; i < prepared.size(); ++i) {
        Prepared& p = prepared[i];
        // Messages are written for failed textures too, before the entry is skipped.
        for (const auto& line : p.log) log_line("[compile_map] ", line);
        if (p.error) {
            skipped.push_back(id_list[i] + ": " + *p.error);
            continue;
        }
        // The blob's size has to be taken here, before the blob is moved away below. Skipped
        // textures take no space, and the table and the blobs stay in the same order.
        table.push_back(CompiledTexture{id_list[i], p.width, p.height, data_size, p.blob.size(), p.rgba_size});
        data_size += p.blob.size();
        blobs.push_back(std::move(p.blob));
    }
    // Losing some textures is tolerated, but losing all of them is an error. A map that uses no
    // textures at all still compiles, with an empty table.
    if (table.empty() && !ids.empty()) return make_error("All textures failed to load. Errors: " + join(skipped, "; "));

    std::string manifest_text;
    std::string table_text;
    try {
        // dump throws when a string, such as the map name, is not valid UTF-8.
        manifest_text = manifest_json.dump();
    } catch (const std::exception& e) {
        return make_error(std::string("Failed to serialize manifest: ") + e.what());
    }
    auto manifest_frame = zstd_compress(ByteView(reinterpret_cast<const uint8_t*>(manifest_text.data()), manifest_text.size()));
    if (!manifest_frame) return make_error("Failed to compress manifest: " + manifest_frame.error());
    try {
        // The table can only be serialised now because it holds the offset and compressed size of
        // every blob.
        table_text = texture_table_to_json(table).dump();
    } catch (const std::exception& e) {
        return make_error(std::string("Failed to serialize texture table: ") + e.what());
    }
    auto table_frame = zstd_compress(ByteView(reinterpret_cast<const uint8_t*>(table_text.data()), table_text.size()));
    if (!table_frame) return make_error("Failed to compress texture table: " + table_frame.error());

    // The header comes first in the file but is built last, as it needs the compressed lengths of
    // both JSON sections.
    const ImapHeader header = make_imap_header(manifest_frame->size(), table_frame->size());

    // The pieces go to the file one after the other, never joined in memory first.
    const Bytes header_bytes = encode_imap_header(header);
    const uint64_t file_size = header.data_base + data_size;
    // Gathering open, write and commit into one result lets them share a single error message. Any
    // failure returns before commit is reached.
    auto written = [&]() -> Result<void> {
        Result<ReplacingFile> file = ReplacingFile::open(input.output_path);
        if (!file) return std::move(file).take_error();
        // This order must match the offsets in the header, and the blobs that follow must keep the
        // order in which their offsets were assigned.
        for (ByteView piece : {ByteView(header_bytes), ByteView(*manifest_frame), ByteView(*table_frame)})
            if (auto done = file->write(piece); !done) return done;
        for (const auto& blob : blobs)
            if (auto done = file->write(blob); !done) return done;
        return file->commit();
    }();
    if (!written) return make_error("Failed to write .imap file: " + written.error());

    // The size reported is calculated from the sections and not read back from the file.
    std::string summary = "Compiled map saved to " + input.output_path + " (" + std::to_string(table.size()) +
                          " textures, " + std::to_string(file_size) + " bytes)";
    if (!skipped.empty())
        summary += ". WARNING: " + std::to_string(skipped.size()) +
                   " texture(s) were skipped due to errors: " + join(skipped, ", ");
    return summary;
}

}  // namespace morvask::imap
