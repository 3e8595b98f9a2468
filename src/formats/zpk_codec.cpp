/*
 * Parses ZPK headers and frame records, decodes or scans frame pixels, and codes pixels back into
 * rows. The header has to parse before parse_zpk_structure can place the palette, user data and
 * frame records, since their positions depend on the header's size and counts. For a coded frame,
 * decoding and scanning both cut the frame data at the frame's offset, read the row-length table
 * and let walk_rows check the tokens; they differ in the callback that receives the literals.
 * Malformed input comes back as an error Result, and no state is kept between calls.
 */
#include "formats/zpk_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/utf8_text.h"

namespace morvask::formats {
namespace {

namespace v2to4 = zpk_layout::v2to4;
namespace v5 = zpk_layout::v5;

// Links the two stages of a coded frame: read_row_table fills it and walk_rows consumes it. Rows
// have no stored positions, so a row begins at rows_start plus the lengths of all rows before it.
struct RowTable {
    std::vector<uint32_t> lengths;  // one per row, each backed by at least one table byte
    uint64_t rows_start = 0;        // position of the first row, from the frame's offset
};

// A length below 255 takes one byte and a longer one takes three, so the table's size is known
// only once it has been read. With height 2, the bytes 03 FF 2C 01 give lengths 3 and 300 and a
// rows_start of 4.
Result<RowTable> read_row_table(ByteView rest, uint32_t height) {
    RowTable table;
    uint64_t p = 0;
    for (uint32_t row = 0; row < height; ++row) {
        // The height comes from the file, so bytes are checked row by row. The vector grows only
        // with table bytes that are present, and an overlarge height ends in this error rather
        // than in a large allocation.
        if (p >= rest.size())
            return make_error("row-length table truncated at row " + std::to_string(row) + "/" +
                              std::to_string(height));
        uint32_t length = rest[p++];
        if (length == zpk_layout::kExtendedRowLength) {
            // p already stands past the 255 marker here, so the two bytes at p and p + 1 must both
            // exist.
            if (p + 2 > rest.size())
                return make_error("0xFF extended row length truncated at row " + std::to_string(row));
            length = load_u16_le(rest.data() + p);
            p += 2;
        }
        table.lengths.push_back(length);
    }
    table.rows_start = p;
    return table;
}

struct RowWalk {
    // Includes the row-length table as well as the rows, because the walk starts counting at
    // rows_start and not at zero.
    uint64_t consumed = 0;
    bool trailing_transparency = false;
};

// Walks every row's tokens, checking them against the width and the row's length, and
// hands each run of literals to `on_literals(row, column, bytes, count)`.
template <class OnLiterals>
Result<RowWalk> walk_rows(ByteView rest, const RowTable& table, uint32_t width, OnLiterals&& on_literals) {
    // Rows are checked as they are walked, so the callback may have run for earlier literals when
    // a later token fails. Callers must drop what they gathered if the result is an error.
    RowWalk walk;
    uint64_t p = table.rows_start;
    const uint64_t available = rest.size();
    for (size_t row = 0; row < table.lengths.size(); ++row) {
        const uint64_t n = table.lengths[row];
        // A row of length zero has no tokens and is wholly transparent. It does not count as
        // trailing transparency, because no token was spent on it.
        if (n == 0) continue;
        // Once this holds, payload[0] to payload[n - 1] are readable, so the token loop only has
        // to compare q with n.
        if (p + n > available)
            return make_error("row " + std::to_string(row) + " payload truncated: needs " + std::to_string(n) +
                              " bytes, " + std::to_string(available - p) + " available");
        const uint8_t* payload = rest.data() + p;
        uint64_t x = 0;
        uint64_t q = 0;
        unsigned last_count = 0;
        while (q < n) {
            const uint8_t token = payload[q];
            // The high nibble moves the column without writing. Token 0x32 at column 0 skips to
            // column 3, copies two literals into columns 3 and 4, and leaves x at 5 and q three
            // bytes further on.
            x += token >> 4;
            if (x > width)
                return make_error("row " + std::to_string(row) + ": transparent run reaches column " +
                                  std::to_string(x) + " (width " + std::to_string(width) + ")");
            const unsigned count = token & 0x0F;
            // Checked before the callback runs, because decode_zpk_frame copies count bytes at
            // column x without a check of its own.
            if (x + count > width)
                return make_error("row " + std::to_string(row) + ": literal run reaches column " +
                                  std::to_string(x + count) + " (width " + std::to_string(width) + ")");
            // The token byte and its literals must both fit in the row's declared length;
            // otherwise the copy would take bytes that belong to the next row.
            if (q + 1 + count > n)
                return make_error("row " + std::to_string(row) + ": literal bytes overrun declared row length " +
                                  std::to_string(n));
            if (count != 0) on_literals(row, static_cast<uint32_t>(x), payload + q + 1, count);
            x += count;
            // Moves on by at least one byte even for a token with no literals, so the loop ends.
            q += 1 + count;
            last_count = count;
        }
        // last_count belongs to the row's final token. A token with no literals in mid-row is
        // normal for gaps wider than 15 pixels and is not flagged.
        if (last_count == 0) walk.trailing_transparency = true;
        p += n;
    }
    walk.consumed = p;
    return walk;
}

// Collects into one byte per index first, so the loop over the pixels does plain stores and the
// bitset is touched at most 256 times.
void mark_used(ByteView indices, std::bitset<256>& used) {
    std::array<uint8_t, 256> seen{};
    for (uint8_t index : indices) seen[index] = 1;
    for (unsigned index = 0; index < 256; ++index)
        if (seen[index]) used.set(index);
}

// An offset equal to the data size is accepted and gives an empty view. Whether that is enough is
// left to the raw or row checks that follow.
Result<ByteView> frame_rest(ByteView frame_data, const ZpkFrameInfo& frame) {
    if (frame.offset > frame_data.size())
        return make_error("frame offset " + std::to_string(frame.offset) + " beyond frameData end " +
                          std::to_string(frame_data.size()));
    return frame_data.subspan(frame.offset);
}

// Bytes beyond the pixel count are not an error, since the view normally runs on into the frames
// stored after this one.
Result<ByteView> raw_pixels(ByteView rest, const ZpkFrameInfo& frame, uint64_t pixel_count) {
    if (rest.size() < pixel_count)
        return make_error("uncompressed frame needs " + std::to_string(pixel_count) + " bytes at offset " +
                          std::to_string(frame.offset) + ", only " + std::to_string(rest.size()) + " available");
    return rest.first(static_cast<size_t>(pixel_count));
}

}  // namespace

// Also serves as the test for a supported version: nullopt is what makes parse_zpk_header refuse
// the file.
std::optional<uint64_t> zpk_header_size(uint16_t version) {
    switch (version) {
        case 2: return zpk_layout::kHeaderSizeV2;
        case 3: return zpk_layout::kHeaderSizeV3;
        case 4: return zpk_layout::kHeaderSizeV4;
        case 5: return zpk_layout::kHeaderSizeV5;
        default: return std::nullopt;
    }
}

// A field without a NUL is taken at its full width, because the search stops at the end of the
// field.
std::string read_fixed_string(ByteView bytes, size_t offset, size_t width) {
    const ByteView field = bytes.subspan(offset, width);
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return utf8_lossy(ByteView(field.data(), static_cast<size_t>(end - field.begin())));
}

Result<ZpkHeader> parse_zpk_header(ByteView bytes) {
    if (bytes.size() < zpk_layout::kVersionSize) return make_error("file shorter than 2-byte version field");
    const uint8_t* b = bytes.data();
    ZpkHeader h;
    h.version = load_u16_le(b);
    const std::optional<uint64_t> header_size = zpk_header_size(h.version);
    if (!header_size) return make_error("unsupported ZPK version " + std::to_string(h.version));
    // The header size leaves out the version field while the field offsets count from the start of
    // the file, so the two bytes are added here. Version 2 needs 32 bytes in all and version 5
    // needs 184.
    const uint64_t need = zpk_layout::kVersionSize + *header_size;
    if (bytes.size() < need)
        return make_error("file too short for v" + std::to_string(h.version) + " header: need " +
                          std::to_string(need) + " bytes, have " + std::to_string(bytes.size()));
    h.header_size = static_cast<uint16_t>(*header_size);

    // Version 5 has its own field order and wider fields, such as 32-bit compression flags where
    // versions 2 to 4 have one byte, so it is read separately and returns early.
    if (h.version == 5) {
        h.data_size = load_u32_le(b + v5::kDataSize);
        h.frame_count = load_u16_le(b + v5::kFrameCount);
        h.animation_time = load_u16_le(b + v5::kAnimationTime);
        h.width = load_u16_le(b + v5::kWidth);
        h.height = load_u16_le(b + v5::kHeight);
        h.row_count = load_u16_le(b + v5::kRowCount);
        h.column_count = load_u16_le(b + v5::kColumnCount);
        h.light_count = load_u16_le(b + v5::kLightCount);
        h.shadow_count = load_u16_le(b + v5::kShadowCount);
        h.user_data_size = load_u16_le(b + v5::kUserDataSize);
        h.y_sort_adjust = load_u16_le(b + v5::kYSortAdjust);
        h.compression_flags = load_u32_le(b + v5::kCompressionFlags);
        h.blit_mode = load_u16_le(b + v5::kBlitMode);
        h.row_meaning = load_u16_le(b + v5::kRowMeaning);
        h.unknown20 = load_u16_le(b + v5::kUnknown20);
        h.max_solid_index = b[v5::kMaxSolidIndex];
        h.sort_transform = b[v5::kSortTransform];
        h.user_palette_start = b[v5::kUserPaletteStart];
        h.user_palette = b[v5::kUserPalette];
        h.category = read_fixed_string(bytes, v5::kCategory, zpk_layout::kCategoryWidthV5);
        h.description = read_fixed_string(bytes, v5::kDescription, zpk_layout::kDescriptionWidth);
        return h;
    }

    h.frame_count = load_u16_le(b + v2to4::kFrameCount);
    h.animation_time = load_u16_le(b + v2to4::kAnimationTime);
    h.width = load_u16_le(b + v2to4::kWidth);
    h.height = load_u16_le(b + v2to4::kHeight);
    h.row_count = load_u16_le(b + v2to4::kRowCount);
    h.column_count = load_u16_le(b + v2to4::kColumnCount);
    h.light_count = load_u16_le(b + v2to4::kLightCount);
    h.shadow_count = load_u16_le(b + v2to4::kShadowCount);
    h.user_data_size = load_u16_le(b + v2to4::kUserDataSize);
    h.compression_flags = b[v2to4::kCompressionFlags];
    h.max_solid_index = b[v2to4::kMaxSolidIndex];
    // Version 2 keeps its data size at another offset and ends there. Returning now leaves the
    // category, blit mode and later fields at their defaults instead of reading them from bytes
    // with another meaning.
    if (h.version == 2) {
        h.data_size = load_u32_le(b + v2to4::kDataSizeV2);
        return h;
    }
    h.data_size = load_u32_le(b + v2to4::kDataSize);
    h.category = read_fixed_string(bytes, v2to4::kCategory, zpk_layout::kCategoryWidthV3V4);
    h.blit_mode = b[v2to4::kBlitMode];
    h.row_meaning = b[v2to4::kRowMeaning];
    h.y_sort_adjust = load_u16_le(b + v2to4::kYSortAdjust);
    h.sort_transform = b[v2to4::kSortTransform];
    h.user_palette_start = b[v2to4::kUserPaletteStart];
    h.user_palette = b[v2to4::kUserPalette];
    // Version 3 ends before the description, so reading it there would run past the length checked
    // above.
    if (h.version == 4) h.description = read_fixed_string(bytes, v2to4::kDescriptionV4, zpk_layout::kDescriptionWidth);
    return h;
}

Result<ZpkStructure> parse_zpk_structure(ByteView bytes) {
    Result<ZpkHeader> header = parse_zpk_header(bytes);
    if (!header) return std::move(header).take_error();
    const ZpkHeader& h = *header;
    // The sums are 64-bit and their inputs are 16-bit counts and small constants, so they cannot
    // wrap and the single length check below covers palette, user data and records.
    const uint64_t user_data_offset = zpk_layout::kVersionSize + h.header_size + zpk_layout::kPaletteSize;
    const uint64_t frame_info_offset = user_data_offset + h.user_data_size;
    const uint64_t needed = frame_info_offset + zpk_layout::kFrameInfoSize * h.frame_count;
    if (bytes.size() < needed)
        return make_error("file too short: header+palette+userData(" + std::to_string(h.user_data_size) +
                          ")+frameInfo(" + std::to_string(h.frame_count) + "x12) needs " + std::to_string(needed) +
                          " bytes, have " + std::to_string(bytes.size()));

    ZpkStructure structure;
    // This empties the strings of the header that h refers to, so the code from here on reads
    // structure.header instead.
    structure.header = std::move(*header);
    const uint8_t* palette = bytes.data() + zpk_layout::kVersionSize + structure.header.header_size;
    std::copy(palette, palette + zpk_layout::kPaletteSize, structure.palette.begin());
    structure.frames.reserve(structure.header.frame_count);  // backed by the bytes checked above
    for (uint64_t i = 0; i < structure.header.frame_count; ++i) {
        const uint8_t* record = bytes.data() + frame_info_offset + i * zpk_layout::kFrameInfoSize;
        // The four 16-bit values are stored unsigned and reinterpreted as signed: 0xFFF0 becomes
        // -16, which pixel_width() or pixel_height() turns back into 16.
        structure.frames.push_back(ZpkFrameInfo{int16_t(load_u16_le(record)), int16_t(load_u16_le(record + 2)),
                                                int16_t(load_u16_le(record + 4)), int16_t(load_u16_le(record + 6)),
                                                load_u32_le(record + 8)});
    }
    structure.user_data_offset = user_data_offset;
    structure.frame_data_offset = needed;
    return structure;
}

// no_compression must match the file's flag, because nothing in the frame data itself tells raw
// pixels from coded rows.
Result<ZpkDecodedFrame> decode_zpk_frame(ByteView frame_data, const ZpkFrameInfo& frame, bool no_compression) {
    Result<ByteView> rest = frame_rest(frame_data, frame);
    if (!rest) return std::move(rest).take_error();
    ZpkDecodedFrame decoded;
    decoded.width = frame.pixel_width();
    decoded.height = frame.pixel_height();
    const uint64_t pixel_count = uint64_t(decoded.width) * decoded.height;

    // Raw frames need no pixel limit, because raw_pixels has already shown that the input holds
    // one byte per pixel.
    if (no_compression) {
        Result<ByteView> raw = raw_pixels(*rest, frame, pixel_count);
        if (!raw) return std::move(raw).take_error();
        decoded.pixels.assign(raw->begin(), raw->end());
        decoded.consumed = pixel_count;
        return decoded;
    }

    Result<RowTable> table = read_row_table(*rest, decoded.height);
    if (!table) return std::move(table).take_error();
    // Must come before the assign below: a coded row can be a single zero byte whatever the width,
    // so the table's size says nothing about the memory the picture needs.
    if (pixel_count > zpk_layout::kMaxDecodedFramePixels)
        return make_error("frame " + std::to_string(decoded.width) + "x" + std::to_string(decoded.height) +
                          " has more than the " + std::to_string(zpk_layout::kMaxDecodedFramePixels) +
                          " pixels a decoded frame may have");
    // Filling with index 0 is what makes skipped runs, short rows and empty rows transparent,
    // since the walk writes literals only.
    decoded.pixels.assign(static_cast<size_t>(pixel_count), 0);
    uint8_t* pixels = decoded.pixels.data();
    const uint64_t width = decoded.width;
    Result<RowWalk> walk = walk_rows(*rest, *table, decoded.width,
                                     [&](size_t row, uint32_t x, const uint8_t* literals, unsigned count) {
                                         // Stays inside the buffer because the table holds exactly
                                         // height rows and walk_rows has checked x + count against
                                         // the width.
                                         std::memcpy(pixels + row * width + x, literals, count);
                                     });
    if (!walk) return std::move(walk).take_error();
    decoded.consumed = walk->consumed;
    decoded.trailing_transparency = walk->trailing_transparency;
    return decoded;
}

Result<ZpkFrameScan> scan_zpk_frame(ByteView frame_data, const ZpkFrameInfo& frame, bool no_compression) {
    Result<ByteView> rest = frame_rest(frame_data, frame);
    if (!rest) return std::move(rest).take_error();
    const uint64_t pixel_count = uint64_t(frame.pixel_width()) * frame.pixel_height();
    ZpkFrameScan scan;

    if (no_compression) {
        Result<ByteView> raw = raw_pixels(*rest, frame, pixel_count);
        if (!raw) return std::move(raw).take_error();
        mark_used(*raw, scan.used_indices);
        scan.consumed = pixel_count;
        return scan;
    }

    Result<RowTable> table = read_row_table(*rest, frame.pixel_height());
    if (!table) return std::move(table).take_error();
    uint64_t literal_count = 0;
    // Marks in a byte per index (independent stores), turned into the bitset once.
    std::array<uint8_t, 256> seen{};
    Result<RowWalk> walk = walk_rows(*rest, *table, frame.pixel_width(),
                                     [&](size_t, uint32_t, const uint8_t* literals, unsigned count) {
                                         for (unsigned k = 0; k < count; ++k) seen[literals[k]] = 1;
                                         literal_count += count;
                                     });
    if (!walk) return std::move(walk).take_error();
    for (unsigned index = 0; index < 256; ++index)
        if (seen[index]) scan.used_indices.set(index);
    // Literals within a row cannot overlap, so their total equals the pixel count only if they
    // cover the whole frame. In a 4x2 frame with 7 literals one pixel was skipped, and a skipped
    // pixel has index 0.
    if (literal_count < pixel_count) scan.used_indices.set(0);  // pixels no literal covers
    scan.consumed = walk->consumed;
    scan.trailing_transparency = walk->trailing_transparency;
    return scan;
}

// pixels must hold at least width x height bytes; the size is not checked here. Rows gather in a
// separate buffer because the length table has to stand first in the output.
Bytes encode_zpk_frame(ByteView pixels, uint32_t width, uint32_t height) {
    Bytes table;
    Bytes rows;
    table.reserve(height);
    for (uint64_t r = 0; r < height; ++r) {
        const uint8_t* row = pixels.data() + r * width;
        // Zeros at the row's end are dropped, so the last token has at least one literal and an
        // all-zero row gets length 0.
        uint64_t end = width;
        while (end > 0 && row[end - 1] == 0) --end;
        const size_t row_start = rows.size();
        uint64_t x = 0;
        while (x < end) {
            unsigned skip = 0;
            while (skip < zpk_layout::kMaxRun && x + skip < end && row[x + skip] == 0) ++skip;
            unsigned count = 0;
            const uint64_t from = x + skip;
            while (count < zpk_layout::kMaxRun && from + count < end && row[from + count] != 0) ++count;
            // Either nibble holds at most 15, so longer runs take several tokens. Twenty zeros and
            // then a 7 become F0, 51, 07: skip 15 with no literals, then skip 5 and copy one.
            rows.push_back(static_cast<uint8_t>((skip << 4) | count));
            rows.insert(rows.end(), row + from, row + from + count);
            x = from + count;
        }
        const size_t length = rows.size() - row_start;
        // A length of exactly 255 must use the long form too, because the byte 255 is the marker.
        // It is written as FF FF 00, and 300 as FF 2C 01.
        if (length < zpk_layout::kExtendedRowLength) {
            table.push_back(static_cast<uint8_t>(length));
        } else {
            table.push_back(zpk_layout::kExtendedRowLength);
            table.push_back(static_cast<uint8_t>(length));
            table.push_back(static_cast<uint8_t>(length >> 8));
        }
    }
    table.insert(table.end(), rows.begin(), rows.end());
    return table;
}

}  // namespace morvask::formats
