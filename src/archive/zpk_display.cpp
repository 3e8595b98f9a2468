/*
 * Reads sprite entries: header, palette, frame records, pixel indices and category text.
 * read_display_header checks the fixed layout first, and read_frame_record and
 * decode_display_frame build on the offsets in its result, so it must succeed before they are
 * called. decode_zpk_entry joins these steps for a list of frames and counts their pixels before
 * decoding any. Pixel data that ends early is cut short rather than refused, and unwritten pixels
 * keep index 0. The category functions take a separate path that reads no more than the start of
 * an entry.
 */
#include "archive/zpk_display.h"

#include <algorithm>
#include <cstring>

#include "archive/blo_archive.h"
#include "base/unicode.h"

namespace morvask::archive {
namespace {

// Does no bounds check: the caller must know that two bytes exist at this offset.
uint16_t u16_at(ByteView b, uint64_t at) { return load_u16_le(b.data() + at); }

}  // namespace

// The checks build on each other: the minimum size allows the version to be read, the version
// gives the palette position, and the frame count gives the end of the frame table. A returned
// header therefore has its palette and frame table inside the entry.
Result<ZpkDisplayHeader> read_display_header(ByteView entry, const std::string& too_small_suffix) {
    namespace v2to4 = formats::zpk_layout::v2to4;
    namespace v5 = formats::zpk_layout::v5;
    const uint64_t n = entry.size();
    if (n < zpk_layout::kMinEntrySize)
        return make_error("ZPK data too small: " + std::to_string(n) + " bytes" + too_small_suffix);
    ZpkDisplayHeader h;
    h.version = u16_at(entry, 0);
    h.palette_start = zpk_layout::palette_start(h.version);
    // A palette start of 0 marks an unknown version, as a palette cannot begin where the version
    // number is stored.
    if (h.palette_start == 0) return make_error("Unsupported ZPK version: " + std::to_string(h.version));
    // Every header field lies before the palette, so this check also covers the header reads.
    if (n < h.palette_start + zpk_layout::kPaletteSize) return make_error("ZPK data too small for palette");
    ZpkHeaderInfo& info = h.info;
    if (h.version == 5) {
        h.frame_count = u16_at(entry, v5::kFrameCount);
        info.animation_time = u16_at(entry, v5::kAnimationTime);
        info.width = u16_at(entry, v5::kWidth);
        info.height = u16_at(entry, v5::kHeight);
        info.row_count = u16_at(entry, v5::kRowCount);
        info.column_count = u16_at(entry, v5::kColumnCount);
        info.light_count = u16_at(entry, v5::kLightCount);
        info.shadow_count = u16_at(entry, v5::kShadowCount);
        h.user_data_size = u16_at(entry, v5::kUserDataSize);
        // Stored as unsigned bits and reinterpreted as signed, so 0xFFFE becomes -2.
        info.y_sort_adjust = static_cast<int16_t>(u16_at(entry, v5::kYSortAdjust));
        info.no_compression = (entry[v5::kCompressionFlags] & zpk_layout::kNoCompression) != 0;  // lowest byte of the u32 flags
        info.blit_mode = u16_at(entry, v5::kBlitMode);
        info.row_meaning = u16_at(entry, v5::kRowMeaning);
    } else {
        h.frame_count = u16_at(entry, v2to4::kFrameCount);
        info.animation_time = u16_at(entry, v2to4::kAnimationTime);
        info.width = u16_at(entry, v2to4::kWidth);
        info.height = u16_at(entry, v2to4::kHeight);
        info.row_count = u16_at(entry, v2to4::kRowCount);
        info.column_count = u16_at(entry, v2to4::kColumnCount);
        info.light_count = u16_at(entry, v2to4::kLightCount);
        info.shadow_count = u16_at(entry, v2to4::kShadowCount);
        h.user_data_size = u16_at(entry, v2to4::kUserDataSize);
        info.no_compression = (entry[v2to4::kCompressionFlags] & zpk_layout::kNoCompression) != 0;
        // For version 2 these three members keep the defaults of ZpkHeaderInfo. In versions 3 and
        // 4 the blit mode and row meaning are single bytes, where version 5 uses two.
        if (h.version != 2) {
            info.blit_mode = entry[v2to4::kBlitMode];
            info.row_meaning = entry[v2to4::kRowMeaning];
            info.y_sort_adjust = static_cast<int16_t>(u16_at(entry, v2to4::kYSortAdjust));
        }
    }
    // Equality passes: an entry that ends right after its frame table is accepted, and its frames
    // decode to index 0 throughout.
    if (n < h.frame_data_start()) return make_error("ZPK data too small for frame info");
    return h;
}

// Checks k against the end of the entry, not against the frame count, so callers clamp it first. A
// record holds four signed 16-bit values and then a 32-bit data offset, 12 bytes in all.
std::optional<ZpkFrameRecord> read_frame_record(ByteView entry, const ZpkDisplayHeader& header, uint64_t k) {
    uint64_t at = header.frame_info_start() + zpk_layout::kFrameRecordSize * k;
    if (at + zpk_layout::kFrameRecordSize > entry.size()) return std::nullopt;
    const uint8_t* p = entry.data() + at;
    ZpkFrameRecord r;
    r.x = static_cast<int16_t>(load_u16_le(p));
    r.y = static_cast<int16_t>(load_u16_le(p + 2));
    r.width = static_cast<int16_t>(load_u16_le(p + 4));
    r.height = static_cast<int16_t>(load_u16_le(p + 6));
    r.offset = load_u32_le(p + 8);
    return r;
}

// The sign of a dimension is a direction: a width of -20 means 20 pixels per row, mirrored. A
// frame with a zero side keeps its position but has no pixels.
ZpkDisplayFrame decode_display_frame(ByteView entry, const ZpkDisplayHeader& header, const ZpkFrameRecord& record) {
    ZpkDisplayFrame frame;
    frame.x = record.x;
    frame.y = record.y;
    const uint64_t w = record.abs_width(), h = record.abs_height();
    if (w == 0 || h == 0) return frame;
    frame.width = static_cast<uint32_t>(w);
    frame.height = static_cast<uint32_t>(h);
    // The zero fill is needed, because both branches below can leave pixels unwritten, as can the
    // skips in compressed rows.
    frame.pixels.assign(static_cast<size_t>(w * h), 0);
    // The offset counts from the end of the frame table. The sum is 64 bits wide, so a large
    // offset cannot wrap; it may land past the entry, which both branches accept by writing
    // nothing.
    const uint64_t start = header.frame_data_start() + record.offset;
    if (header.info.no_compression) {
        if (start < entry.size()) {
            // A 10 x 10 frame with 60 bytes left copies 60 and leaves the last 40 pixels at 0.
            uint64_t take = std::min<uint64_t>(w * h, entry.size() - start);
            std::copy_n(entry.data() + start, static_cast<size_t>(take), frame.pixels.data());
        }
    } else {
        decode_frame_lenient(entry, start, frame.pixels.data(), frame.pixels.size(), frame.width, frame.height);
    }
    // Runs after decoding, since stored rows are decoded left to right and top to bottom whatever
    // the signs are. With both signs negative the picture ends up turned by 180 degrees.
    if (record.width < 0) mirror_frame_rows(frame.pixels.data(), frame.width, frame.height);
    if (record.height < 0) flip_frame_rows(frame.pixels.data(), frame.width, frame.height);
    return frame;
}

// The data is a table of row lengths followed by the rows' tokens back to back. A token's high
// four bits say how many pixels to skip and its low four bits how many literal bytes follow: 0x23
// 5 6 7 at column 0 skips two pixels and writes 5, 6 and 7 to columns 2 to 4. Skipped pixels are
// not touched, so the caller must clear the buffer first.
void decode_frame_lenient(ByteView data, uint64_t start, uint8_t* buffer, uint64_t buffer_size, uint32_t width,
                          uint32_t rows) {
    const uint64_t L = data.size();
    const uint64_t W = width;
    uint64_t p = start;
    std::vector<uint32_t> lengths;
    // Each length takes at least one byte, so the bytes left cap the reservation however many rows
    // are claimed. The comparison keeps L - p from wrapping when start is past the end.
    lengths.reserve(std::min<uint64_t>(rows, L > p ? L - p : 0));
    for (uint32_t r = 0; r < rows && p < L; ++r) {
        uint8_t b = data[p];
        // A long length is the marker and a little-endian 16-bit value: after the marker, 0x2C
        // 0x01 gives 300.
        if (b == zpk_layout::kLongRowLength && p + 2 < L) {
            lengths.push_back(load_u16_le(data.data() + p + 1));
            p += 3;
        } else {
            lengths.push_back(b);  // also 255 with fewer than two bytes after it
            p += 1;
        }
    }
    const uint8_t* const bytes = data.data();
    for (uint64_t r = 0; r < lengths.size(); ++r) {
        const uint64_t row_length = lengths[r];
        // An empty row owns no token bytes, and the loop below reads a token before it tests
        // anything.
        if (row_length == 0) continue;
        // Also keeps L - p from wrapping; the remaining rows stay as the caller filled them.
        if (p >= L) break;
        // The row's tokens end at its stated length or at the data's end, whichever is first;
        // a row that lies in the buffer needs no check per run.
        const uint64_t end = std::min(row_length, L - p);
        const uint8_t* const row = bytes + p;
        const uint64_t row_start = r * W;
        // False when the buffer is smaller than width * rows; runs are then clipped at the
        // buffer's end or dropped.
        const bool row_inside = row_start + W <= buffer_size;
        uint64_t x = 0, c = 0;
        do {
            const uint8_t token = row[c];
            const uint64_t count = token & 15;
            const uint64_t q = x + (token >> 4);
            // The bound here is the stated length, while the copy is cut at end. If the data stops
            // right after a token, taken is 0 and the row ends.
            if (count > 0 && q < W && c + 1 < row_length) {
                // The literals of the token, cut at the row's end, the row's stated length
                // and the data's end: one check for the whole run, then one copy.
                const uint64_t taken = std::min({count, W - q, end - c - 1});
                const uint64_t to = row_start + q;
                if (row_inside)
                    std::memcpy(buffer + to, row + c + 1, static_cast<size_t>(taken));
                else if (to < buffer_size)
                    std::memcpy(buffer + to, row + c + 1, static_cast<size_t>(std::min(taken, buffer_size - to)));
                // Any cut also ends the loop: a cut at the row's width makes x equal W, and a cut
                // at the data makes c equal end. Bytes left over are thus not mistaken for tokens.
                c += 1 + taken;
                x = q + taken;
            } else {
                // A pure skip, a token whose skip leaves the row, or one with no room for
                // literals. c still moves on, so a 0x00 token cannot stall the loop.
                x = q;
                c += 1;
            }
        } while (c < end && x < W);
        // Advances by the stated length, not by the bytes used, so a row that fills early does not
        // shift the rows after it.
        p += row_length;
    }
}

void mirror_frame_rows(uint8_t* buffer, uint32_t width, uint32_t height) {
    if (width < 2) return;
    for (uint64_t r = 0; r < height; ++r) std::reverse(buffer + r * width, buffer + (r + 1) * width);
}

void flip_frame_rows(uint8_t* buffer, uint32_t width, uint32_t height) {
    // For height 5 this swaps rows 0 and 4, then 1 and 3; the middle row stays in place.
    for (uint64_t r = 0; r < height / 2; ++r)
        std::swap_ranges(buffer + r * width, buffer + (r + 1) * width, buffer + (uint64_t(height) - 1 - r) * width);
}

// Frames whose record lies outside the entry are left out, so sprite.frames can be shorter than
// indices and positions need not match. A repeated index is decoded and counted each time.
Result<ZpkDisplaySprite> decode_zpk_entry(ByteView entry, const std::vector<uint32_t>& indices, BatchBudget* budget) {
    auto header = read_display_header(entry);
    if (!header) return std::move(header).take_error();
    const ZpkDisplayHeader& h = *header;
    ZpkDisplaySprite sprite;
    sprite.header = h.info;
    sprite.palette.assign(entry.begin() + static_cast<ptrdiff_t>(h.palette_start),
                          entry.begin() + static_cast<ptrdiff_t>(h.palette_start + zpk_layout::kPaletteSize));
    auto record_for = [&](uint64_t i) {
        // Same clamping as for thumbnails: with 4 frames, index 9 gives record 3.
        uint64_t k = h.frame_count == 0 ? 0 : std::min<uint64_t>(i, h.frame_count - 1u);
        return read_frame_record(entry, h, k);
    };
    const uint64_t wanted = indices.empty() ? h.frame_count : indices.size();
    auto index_at = [&](uint64_t n) -> uint64_t { return indices.empty() ? n : indices[n]; };
    // Count the pixels first, so a crafted sprite cannot make us allocate without bound.
    uint64_t pixels = 0;
    for (uint64_t n = 0; n < wanted; ++n) {
        if (auto rec = record_for(index_at(n))) pixels += uint64_t(rec->abs_width()) * rec->abs_height();
        // Tested after each frame, so the loop stops at the first excess and the sum cannot grow
        // far enough to wrap.
        if (pixels > kMaxRequestPixels)
            return make_error("Sprite frames exceed the pixel budget of " + std::to_string(kMaxRequestPixels) +
                              " pixels per request");
    }
    // The whole sprite is taken in one step before any decoding, so a refused sprite gives no
    // partial frames. Both passes use the same record lookup, so the amount taken matches what is
    // decoded.
    if (budget && !budget->take(pixels)) return make_error(batch_pixels_text(budget->limit()));
    sprite.frames.reserve(static_cast<size_t>(wanted));
    for (uint64_t n = 0; n < wanted; ++n)
        if (auto rec = record_for(index_at(n))) sprite.frames.push_back(decode_display_frame(entry, h, *rec));
    return sprite;
}

Result<ZpkDisplaySprite> decode_zpk_frames(const std::string& blo_path, const std::string& entry_name,
                                           const std::vector<uint32_t>& indices, BatchBudget* budget) {
    const std::string name = trim_entry_name(entry_name);
    auto bytes = read_entry_to_decode(blo_path, name);
    if (!bytes) return std::move(bytes).take_error();
    return decode_zpk_entry(*bytes, indices, budget);
}

// ---- categories ----------------------------------------------------------------------

std::string zpk_category_of(ByteView entry) {
    if (entry.size() < 2) return {};
    uint16_t version = load_u16_le(entry.data());
    uint64_t at, size;
    if (version == 3 || version == 4) {
        at = zpk_layout::kV34CategoryOffset;
        size = zpk_layout::kV34CategorySize;
    } else if (version == 5) {
        at = zpk_layout::kV5CategoryOffset;
        size = zpk_layout::kV5CategorySize;
    } else {
        // Other versions, 2 included, give an empty category rather than an error.
        return {};
    }
    // A field cut off by the end of the data counts as empty; no part of it is decoded.
    if (at + size > entry.size()) return {};
    return decode_name_field(entry.subspan(static_cast<size_t>(at), static_cast<size_t>(size)));
}

namespace {

// The category of a record's entry, reading only the bytes the field needs.
std::string category_of_record(const MappedBloArchive& file, const BloRecord& r) {
    uint64_t take = std::min<uint64_t>(r.size, zpk_layout::kV5CategoryOffset + zpk_layout::kV5CategorySize);
    auto bytes = file.entry_bytes(r.offset, take);
    // A failed read looks the same to the caller as an entry without a category.
    return bytes ? zpk_category_of(*bytes) : std::string();
}

}  // namespace

Result<std::string> extract_zpk_category(const std::string& blo_path, const std::string& entry_name) {
    if (!path_exists(blo_path)) return make_error("BLO file does not exist: " + blo_path);
    auto file = open_blo_direct(blo_path);
    if (!file) return std::move(file).take_error();
    const std::string wanted = unicode_lowercase(entry_name);
    for (const BloRecord& r : walk_blo_records((*file)->directory_bytes(), (*file)->version())) {
        // Names match without regard to case, and the first match decides: if its data is out of
        // bounds, later entries of the same name are not tried.
        if (unicode_lowercase(r.name) != wanted) continue;
        // Widened to 64 bits so that offset plus size cannot wrap and pass the check.
        if (uint64_t(r.offset) + r.size > (*file)->file_size()) return make_error("Entry data extends beyond file bounds");
        if (r.size < 4) return make_error("ZPK data too small");
        return category_of_record(**file, r);
    }
    return make_error("Entry '" + entry_name + "' not found");
}

Result<std::vector<ZpkCategory>> extract_all_categories_from_blo(const std::string& blo_path) {
    if (!path_exists(blo_path)) return make_error("BLO file does not exist: " + blo_path);
    auto file = open_blo_direct(blo_path);
    if (!file) return std::move(file).take_error();
    std::vector<ZpkCategory> out;
    for (BloRecord& r : walk_blo_records((*file)->directory_bytes(), (*file)->version())) {
        if (entry_kind(r.name) != EntryKind::zpk) continue;
        std::string category;
        // Unlike extract_zpk_category, a damaged entry does not fail the call; it stays in the
        // list with an empty category.
        if (r.size >= 4 && uint64_t(r.offset) + r.size <= (*file)->file_size()) category = category_of_record(**file, r);
        out.push_back(ZpkCategory{std::move(r.name), std::move(category)});
    }
    return out;
}

// Gives one record per path in the given order. A file that cannot be read keeps its path with no
// categories, and its modification time is looked up independently of them.
std::vector<BloCategories> get_blo_categories_batch(const std::vector<std::string>& paths) {
    std::vector<BloCategories> out;
    out.reserve(paths.size());
    for (const auto& path : paths) {
        BloCategories c;
        c.blo_path = path;
        if (auto t = get_blo_mtime(path)) c.mtime = *t;
        if (auto cats = extract_all_categories_from_blo(path)) c.categories = std::move(cats).value();
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace morvask::archive
