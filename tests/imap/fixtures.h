/*
 * Gives the suites predictable pixels, a temporary folder for each test, and two ways to get a map
 * file. One way fills a CompileMapInput for the real compiler; the other puts a file together from
 * its parts, so that tables and blobs can disagree. Pixel bytes depend on size and seed alone, so
 * a test can call pixels() again with the same arguments to get the expected content instead of
 * keeping a copy.
 */
#pragma once
// Shared by the compiled-map suites: a scratch folder, compile inputs built in code, and
// hand-made .imap files for the cases the compiler never writes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/base64.h"
#include "imap/imap_file.h"
#include "imap/records.h"

namespace imap_test {

using namespace morvask;
namespace fs = std::filesystem;

// Byte i is i * seed + i / 7, cut to 8 bits. With seed 11, byte 1 is 11 and byte 7 is 77 + 1 = 78.
inline Bytes pixels(uint32_t w, uint32_t h, uint8_t seed = 1) {
    Bytes rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * seed + i / 7);
    return rgba;
}

inline imap::CompiledMapObject object_showing(const std::string& id, const std::string& texture) {
    imap::CompiledMapObject object;
    object.id = id;
    object.asset_id = texture;
    object.x = 10;
    object.y = 20;
    object.scale = 1;
    return object;
}

inline imap::EmbeddedTextureData embedded(uint32_t w, uint32_t h, uint8_t seed = 1) {
    return {base64_encode(pixels(w, h, seed)), w, h};
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so it needs a writable string, and root_ can be set
        // only after the call.
        std::string pattern = (fs::temp_directory_path() / "morvask-imap-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string path(const std::string& name) const { return (root_ / name).string(); }
    std::string file(const std::string& name, const Bytes& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a reader opens the path.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path(name);
    }
    static Bytes content(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // Holds no objects, tiles or textures; each test adds what it needs.
    imap::CompileMapInput input(const std::string& output = "map.imap") const {
        imap::CompileMapInput in;
        in.output_path = path(output);
        in.map_name = "Test map";
        in.zoom = 1;
        in.grid_size = 32;
        in.asset_scale = 1;
        return in;
    }

    fs::path root_;
};

// A file of the given manifest text, table entries and blobs; the table's offsets are taken
// as given so a test can point them anywhere.
inline Bytes hand_made_imap(const std::string& manifest, const std::vector<imap::CompiledTexture>& table,
                            const std::vector<Bytes>& blobs, uint32_t version = 1) {
    // The view doesn't own its bytes. The dumped table text below is a temporary, but it lives
    // until its zstd_compress call has returned.
    auto as_bytes = [](const std::string& s) { return ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    auto manifest_frame = imap::zstd_compress(as_bytes(manifest));
    auto table_frame = imap::zstd_compress(as_bytes(imap::texture_table_to_json(table).dump()));
    auto header = imap::make_imap_header(manifest_frame->size(), table_frame->size());
    header.version = version;
    // The parts must go out in this order, because the header's offsets are worked out from the
    // two frame lengths.
    ByteWriter out(imap::encode_imap_header(header));
    out.append(*manifest_frame);
    out.append(*table_frame);
    for (const auto& blob : blobs) out.append(blob);
    return out.take();
}

inline const std::string kManifest =
    R"({"name":"m","version":1,"objects":[],"floor_tiles":[],"camera_x":0,"camera_y":0,"zoom":1,"grid_size":32,"asset_scale":1})";

// Table and blobs for `count` textures of 2x2 pixels, ids "t00", "t01", ...
inline void two_by_two_textures(size_t count, std::vector<imap::CompiledTexture>& table, std::vector<Bytes>& blobs) {
    // Offsets count from the first blob, not from the start of the file.
    uint64_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
        char id[24];
        std::snprintf(id, sizeof id, "t%02zu", i);
        // The seed is the index plus one, so the textures differ and t10 holds pixels(2, 2, 11).
        Bytes rgba = pixels(2, 2, uint8_t(i + 1));
        auto blob = imap::zstd_compress(rgba);
        table.push_back({id, 2, 2, offset, blob->size(), rgba.size()});
        offset += blob->size();
        blobs.push_back(std::move(*blob));
    }
}

}  // namespace imap_test
