/*
 * Builds archives, sprites and scratch files in memory and on disk, so a test can state exact
 * bytes instead of shipping sample data. Item lists go through make_blo, which lays out header,
 * directory and data. A SpriteSpec goes through make_zpk, which encodes its frames with
 * encode_rows unless told otherwise. Both return plain Bytes, so a test can overwrite a field with
 * a bad value before write_file puts the result inside a TempDir. Nothing here validates its
 * input, and the byte offsets written here are the layout the suites rely on.
 */
#pragma once
// Small archives and sprites built in code for the archive suites.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/byte_io.h"

namespace morvask::archive::testing {

// A private folder under the system temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters inside this string, so it has to be a writable
        // local and not a literal. The folder is created with mode 0700, which the mode checks of
        // the entry cache suite rely on.
        std::string pattern = (std::filesystem::temp_directory_path() / "morvask-archive-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // The error_code overload reports a failed removal in `ignored` instead of throwing, since
        // an exception leaving a destructor would end the whole test run.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    // The name is joined without being normalised, so file("./walls.blo") names the same file as
    // file("walls.blo") with a different text. Subfolders in the name are not created here;
    // write_file does that.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Missing parent folders are created first, and an existing file is cut and rewritten in place, so
// it keeps its inode. Tests that need a new file identity write another name and rename it.
inline void write_file(const std::string& path, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty Bytes, the same as an empty file, so compare the
// result with known content to prove that a file exists.
inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes the string's whole length, so NUL bytes inside it are kept; a literal with an inner NUL
// must be passed as a std::string with an explicit length.
inline Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct BloItem {
    std::string name;  // raw bytes of the name field (padded with NUL, cut to the field)
    Bytes data;
};

// A packed archive: header, directory, then each item's data in order.
inline Bytes make_blo(uint32_t version, const std::vector<BloItem>& items) {
    // A record is the name field plus a 4-byte offset and a 4-byte size: 22 bytes in version 1, 40
    // otherwise. A name that fills the field has no NUL after it.
    const size_t name_size = version == 1 ? 14 : 32;
    const size_t record = name_size + 8;
    ByteWriter w;
    w.u32_le(version);
    w.u32_le(static_cast<uint32_t>(items.size()));
    // Offsets count from the start of the file, so the first item begins right after the
    // directory. Two version 2 items give 8 + 2 * 40 = 88, and the second follows at 88 plus the
    // first one's size.
    uint32_t offset = static_cast<uint32_t>(8 + record * items.size());
    for (const auto& item : items) {
        std::string field = item.name.substr(0, name_size);
        field.resize(name_size, '\0');
        w.append(std::string_view(field));
        w.u32_le(offset);
        w.u32_le(static_cast<uint32_t>(item.data.size()));
        offset += static_cast<uint32_t>(item.data.size());
    }
    for (const auto& item : items) w.append(ByteView(item.data));
    return w.take();
}

// Row-encodes one frame: per row a length (1 byte, or 255 and a u16), then tokens of
// (skip << 4 | count) followed by `count` literal indices.
inline Bytes encode_rows(const Bytes& pixels, uint32_t width, uint32_t height) {
    std::vector<Bytes> rows;
    for (uint32_t y = 0; y < height; ++y) {
        Bytes row;
        uint32_t x = 0;
        // Each pass takes a run of zero pixels, then a run of non-zero ones, each at most 15 long
        // to fit four bits. The row 0 0 5 6 becomes 0x22 5 6. Twenty non-zero pixels become 0x0F
        // with 15 literals, then 0x05 with 5.
        while (x < width) {
            uint32_t skip = 0;
            while (x < width && pixels[y * width + x] == 0 && skip < 15) ++x, ++skip;
            uint32_t start = x, count = 0;
            while (x < width && pixels[y * width + x] != 0 && count < 15) ++x, ++count;
            // Fifteen zeros with more zeros behind them give a token without literals: twenty
            // zeros and a 7 become 0xF0, then 0x51 7. Zeros at the end of a row are written too,
            // so four zeros alone are the single byte 0x40.
            if (count == 0 && x < width && skip == 15) {
                row.push_back(uint8_t(skip << 4));
                continue;
            }
            if (count == 0 && skip == 0) break;
            row.push_back(uint8_t(skip << 4 | count));
            for (uint32_t i = 0; i < count; ++i) row.push_back(pixels[y * width + start + i]);
        }
        rows.push_back(std::move(row));
    }
    // All row lengths come first and the row data follows in one block, so a reader must sum the
    // lengths to find a row.
    Bytes out;
    for (const auto& row : rows) {
        // 255 marks the long form, so a row of exactly 255 bytes needs it as well. A row of 300
        // bytes is stored as 255, 0x2C, 0x01.
        if (row.size() < 255) {
            out.push_back(uint8_t(row.size()));
        } else {
            out.push_back(255);
            out.push_back(uint8_t(row.size()));
            out.push_back(uint8_t(row.size() >> 8));
        }
    }
    for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
    return out;
}

struct FrameSpec {
    int16_t x = 0, y = 0;
    int16_t width = 0, height = 0;  // negative: stored mirrored / upside down
    Bytes pixels;                   // |width| * |height| indices as they are to be shown... as stored
    std::optional<Bytes> raw_data;  // frame data as stored, instead of encoding `pixels`
};

struct SpriteSpec {
    uint16_t version = 4;
    std::vector<FrameSpec> frames;
    uint16_t light_count = 0, shadow_count = 0;
    bool no_compression = false;
    uint16_t user_data_size = 0;
    int16_t y_sort_adjust = 0;
    uint16_t animation_time = 100;
    std::string category;
    // Palette entry k is stored as (blue, green, red, 0) = (k, 255 - k, k / 2, 0) unless given.
    std::optional<Bytes> palette;
};

// The header length of each version, with the palette right behind it; a version other than 2, 3
// or 4 is laid out as 184 bytes.
inline uint64_t sprite_palette_start(uint16_t version) {
    return version == 2 ? 32 : version == 3 ? 58 : version == 4 ? 129 : 184;
}

inline Bytes default_palette() {
    Bytes p(1024);
    for (int k = 0; k < 256; ++k) {
        p[k * 4] = uint8_t(k);
        p[k * 4 + 1] = uint8_t(255 - k);
        p[k * 4 + 2] = uint8_t(k / 2);
        p[k * 4 + 3] = 0;
    }
    return p;
}

inline Bytes make_zpk(const SpriteSpec& s) {
    const uint64_t pal = sprite_palette_start(s.version);
    Bytes out(pal, 0);
    auto put16 = [&](size_t at, uint16_t v) { store_u16_le(out.data() + at, v); };
    uint16_t frame_count = static_cast<uint16_t>(s.frames.size());
    uint16_t max_w = 0, max_h = 0;
    for (const auto& f : s.frames) {
        // Mirrored frames have negative sizes, so the maximum is taken over absolute values:
        // widths -20 and 12 give 20.
        max_w = std::max<uint16_t>(max_w, uint16_t(std::abs(f.width)));
        max_h = std::max<uint16_t>(max_h, uint16_t(std::abs(f.height)));
    }
    put16(0, s.version);
    if (s.version == 5) {
        put16(6, frame_count);
        put16(8, s.animation_time);
        put16(10, max_w);
        put16(12, max_h);
        put16(14, 1);
        put16(16, frame_count);
        put16(18, s.light_count);
        put16(20, s.shadow_count);
        put16(22, s.user_data_size);
        put16(24, uint16_t(s.y_sort_adjust));
        out[26] = s.no_compression ? 0x80 : 0;
        put16(30, 1);  // blit mode
        put16(32, 2);  // row meaning
        for (size_t i = 0; i < s.category.size() && i < 32; ++i) out[40 + i] = uint8_t(s.category[i]);
    } else {
        put16(2, frame_count);
        put16(4, s.animation_time);
        put16(6, max_w);
        put16(8, max_h);
        put16(10, 1);
        put16(12, frame_count);
        put16(14, s.light_count);
        put16(16, s.shadow_count);
        put16(18, s.user_data_size);
        out[20] = s.no_compression ? 0x80 : 0;
        // Version 2 has a header of only 32 bytes. The category field would run from 26 to 41,
        // past its end, so these fields, y_sort_adjust included, are left out.
        if (s.version != 2) {
            for (size_t i = 0; i < s.category.size() && i < 16; ++i) out[26 + i] = uint8_t(s.category[i]);
            out[42] = 3;  // blit mode
            out[43] = 4;  // row meaning
            put16(44, uint16_t(s.y_sort_adjust));
        }
    }
    Bytes palette = s.palette ? *s.palette : default_palette();
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), s.user_data_size, 0xEE);
    std::vector<Bytes> datas;
    for (const auto& f : s.frames) {
        // raw_data wins over both other forms, which lets a test store damaged frame data while
        // the rest of the sprite stays well formed.
        if (f.raw_data) datas.push_back(*f.raw_data);
        else if (s.no_compression) datas.push_back(f.pixels);
        else datas.push_back(encode_rows(f.pixels, uint32_t(std::abs(f.width)), uint32_t(std::abs(f.height))));
    }
    // Frame offsets count from the start of the frame data, not of the file: frames of 10 and 6
    // bytes get 0 and 10. Each record is 12 bytes, and all records precede the data.
    uint32_t offset = 0;
    for (size_t i = 0; i < s.frames.size(); ++i) {
        ByteWriter rec;
        rec.i16_le(s.frames[i].x);
        rec.i16_le(s.frames[i].y);
        rec.i16_le(s.frames[i].width);
        rec.i16_le(s.frames[i].height);
        rec.u32_le(offset);
        out.insert(out.end(), rec.bytes().begin(), rec.bytes().end());
        offset += static_cast<uint32_t>(datas[i].size());
    }
    for (const auto& d : datas) out.insert(out.end(), d.begin(), d.end());
    return out;
}

// A w x h frame whose pixel (x, y) holds `fill(x, y)`.
template <class Fill>
FrameSpec frame_of(int16_t width, int16_t height, Fill fill, int16_t x = 0, int16_t y = 0) {
    FrameSpec f;
    f.x = x;
    f.y = y;
    f.width = width;
    f.height = height;
    // The sizes keep their sign in the spec, while the pixels are filled by absolute size. `fill`
    // therefore gets stored coordinates, before any mirroring.
    uint32_t w = uint32_t(std::abs(width)), h = uint32_t(std::abs(height));
    f.pixels.resize(size_t(w) * h);
    for (uint32_t yy = 0; yy < h; ++yy)
        for (uint32_t xx = 0; xx < w; ++xx) f.pixels[yy * w + xx] = uint8_t(fill(xx, yy));
    return f;
}

}  // namespace morvask::archive::testing
