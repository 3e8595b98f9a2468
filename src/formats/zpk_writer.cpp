/*
 * Turns an 8-bit BMP sheet into the bytes of a ZPK sprite. The BMP reader yields top-down palette
 * indices plus a palette; the encoder cuts these into frames row by row, codes each one, and
 * writes header, palette, frame records and frame data in that order. build_zpk_from_bmp chains
 * the two and returns the sprite only if the linter's gate has nothing to report. Nothing is kept
 * between calls, and failures travel back as error results.
 */
#include "formats/zpk_writer.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "base/file_io.h"
#include "formats/zpk_codec.h"
#include "formats/zpk_lint.h"

namespace morvask::formats {
namespace {

using std::to_string;

// encode_zpk_sheet rejects larger sides before any cell is coded, which is what makes the int16_t
// casts in code_cell lossless.
constexpr uint64_t kMaxFrameSide = 32767;  // frame records hold signed 16-bit sizes
// Since rows times columns must lie in 1-32767, each factor does too, so both fit their 16-bit
// header fields.
constexpr uint64_t kMaxFrames = 32767;     // the game reads frameCount signed

// Writes exactly width bytes and always ends in a zero: with width 8, a ten-character text keeps 7
// characters plus one zero. The width must be at least 1, or width - 1 wraps round.
void text_field(ByteWriter& out, std::string_view text, size_t width) {
    const size_t kept = std::min(text.size(), width - 1);
    out.append(text.substr(0, kept));
    out.zeros(width - kept);
}

// One coded frame: its payload and the rectangle the payload covers, with x and y counted from the
// cell's top left corner.
struct Cell {
    Bytes payload;
    int16_t x = 0, y = 0, width = 0, height = 0;
};

// Raw mode keeps the full cell. Otherwise the cell is trimmed to the bounding box of its non-zero
// pixels before coding, index 0 counting as empty; zeros inside the box stay. In an 8x8 cell with
// pixels at (2,1) and (5,3), the result is x 2, y 1, width 4, height 3.
Cell code_cell(const Bytes& cell, uint32_t width, uint32_t height, bool no_compression) {
    if (no_compression) return {cell, 0, 0, int16_t(width), int16_t(height)};
    // The minimums start past the cell and the maximums at 0, so the first pixel found sets the
    // left and top bounds. Without a pixel they describe no box, hence the separate flag.
    uint32_t left = width, top = height, right = 0, bottom = 0;
    bool any = false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = cell.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            if (row[x] == 0) continue;
            any = true;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The empty frame: a row-length table of one empty row.
    if (!any) return {Bytes{0}, 0, 0, 0, 1};
    // Both bounds are inclusive, so a single pixel gives a 1x1 box.
    const uint32_t w = right - left + 1;
    const uint32_t h = bottom - top + 1;
    Bytes trimmed;
    trimmed.reserve(size_t(w) * h);
    for (uint32_t y = top; y <= bottom; ++y) {
        const uint8_t* row = cell.data() + size_t(y) * width + left;
        trimmed.insert(trimmed.end(), row, row + w);
    }
    return {encode_zpk_frame(trimmed, w, h), int16_t(left), int16_t(top), int16_t(w), int16_t(h)};
}

}  // namespace

// Checks run from signature to headers to sizes, each making the next reads or the allocation
// possible. Missing headers or colours are errors, while missing pixel rows are tolerated.
Result<IndexedSheet> read_bmp_sheet_bytes(ByteView bytes) {
    const uint64_t length = bytes.size();
    if (length < 2 || bytes[0] != 'B' || bytes[1] != 'M') return make_error("Not a valid BMP file");
    if (length < bmp_layout::kHeadersNeeded)
        return make_error("BMP headers truncated: need " + to_string(bmp_layout::kHeadersNeeded) + " bytes, have " +
                          to_string(length));
    const uint8_t* b = bytes.data();
    if (load_u32_le(b + bmp_layout::kInfoHeaderOffset) != bmp_layout::kInfoHeaderSize)
        return make_error("Only BITMAPINFOHEADER is supported");
    const uint16_t bits = load_u16_le(b + bmp_layout::kBitsPerPixelField);
    if (bits != 8) return make_error("Expected 8-bit indexed BMP, got " + to_string(bits) + " bits per pixel");

    const uint64_t data_offset = load_u32_le(b + bmp_layout::kPixelOffsetField);
    const uint64_t width = load_u32_le(b + bmp_layout::kWidthField);
    // The height is signed: a negative value marks rows stored top first. Widening to 64 bits
    // before negating keeps the lowest 32-bit value from overflowing.
    const int64_t signed_height = int32_t(load_u32_le(b + bmp_layout::kHeightField));
    const bool top_down = signed_height < 0;
    const uint64_t height = static_cast<uint64_t>(top_down ? -signed_height : signed_height);

    // Colours are read while they end at or before the pixel data; they must be in the file.
    const uint64_t colours =
        data_offset < bmp_layout::kColourTableOffset
            ? 0
            : std::min<uint64_t>(zpk_layout::kPaletteEntries, (data_offset - bmp_layout::kColourTableOffset) / 4);
    // The count comes from the gap before the pixel data, capped at the palette size: a gap of 42
    // bytes gives 10 colours, the odd 2 bytes being ignored.
    const uint64_t colours_end = bmp_layout::kColourTableOffset + 4 * colours;
    if (colours > 0 && colours_end > length)
        return make_error("colour table truncated: " + to_string(colours) + " colours end at byte " +
                          to_string(colours_end) + ", file has " + to_string(length));
    // Must come before the pixel buffer is allocated, because the dimensions are unchecked file
    // values. The product of two 32-bit sizes cannot overflow 64 bits.
    if (width * height > bmp_layout::kMaxSheetPixels)
        return make_error("image " + to_string(width) + "x" + to_string(height) + " is larger than the " +
                          to_string(bmp_layout::kMaxSheetPixels) + " pixels a sheet may have");

    IndexedSheet sheet;
    sheet.width = static_cast<uint32_t>(width);
    sheet.height = static_cast<uint32_t>(height);
    for (uint64_t k = 0; k < colours; ++k) {
        const uint8_t* colour = b + bmp_layout::kColourTableOffset + 4 * k;
        // The three colour bytes keep their file order; the fourth is not taken from the file but
        // set to 255.
        std::copy(colour, colour + 3, sheet.palette.begin() + 4 * k);
        sheet.palette[4 * k + 3] = 255;
    }
    sheet.pixels.assign(static_cast<size_t>(width * height), 0);
    // BMP rows are padded to a multiple of 4 bytes, so a width of 5 takes 8 bytes in the file; the
    // sheet itself is stored without padding.
    const uint64_t stride = (width + 3) / 4 * 4;
    for (uint64_t y = 0; y < height; ++y) {
        // For a bottom-up image of height 3, output row 0 comes from file row 2.
        const uint64_t file_row = top_down ? y : height - 1 - y;
        const uint64_t position = data_offset + file_row * stride;
        // Only the pixels must be present, not the padding, so a last row without padding is still
        // read. In a cut-off bottom-up file the blank rows are at the top of the picture.
        if (position + width > length) continue;  // rows past the end stay index 0
        std::copy(b + position, b + position + width, sheet.pixels.begin() + static_cast<std::ptrdiff_t>(y * width));
    }
    return sheet;
}

Result<IndexedSheet> read_bmp_sheet(const std::string& path) {
    Result<Bytes> bytes = read_whole_file(path);
    if (!bytes) return std::move(bytes).take_error();
    return read_bmp_sheet_bytes(*bytes);
}

// Validates the sizes, codes the cells into records and data, derives the header values from the
// pixels, then writes everything out. The header comes last because it needs the final data size.
Result<Bytes> encode_zpk_sheet(const ZpkEncodeParams& p, ByteView pixels, const ZpkPalette& palette) {
    const uint64_t frame_count = uint64_t(p.rows) * p.columns;
    if (frame_count == 0 || frame_count > kMaxFrames)
        return make_error("frame count " + to_string(frame_count) + " out of range 1-32767 (game reads it signed)");
    if (p.frame_width > kMaxFrameSide || p.frame_height > kMaxFrameSide)
        return make_error("frame size " + to_string(p.frame_width) + "x" + to_string(p.frame_height) +
                          " out of range (at most 32767 pixels a side: frame records are signed 16-bit)");
    // The two range checks above bound this product by 32767 cubed, so it cannot wrap. Equality
    // with the buffer size keeps the row copies below inside the pixels.
    const uint64_t expected = uint64_t(p.columns) * p.frame_width * p.frame_height * p.rows;
    if (expected != pixels.size())
        return make_error("pixel data size mismatch: expected " + to_string(expected) + " bytes, got " +
                          to_string(pixels.size()));

    const uint32_t fw = p.frame_width;
    const uint32_t fh = p.frame_height;
    const uint64_t sheet_width = uint64_t(fw) * p.columns;

    // Cells in row-major order, coded, with identical payloads sharing one offset.
    Bytes frame_data;
    // Records are gathered apart from the data because the file holds all of them before the first
    // payload.
    ByteWriter records;
    // The key is the payload alone; position and size stay in each record. The same drawing
    // shifted by 3 pixels in another cell therefore shares its data, and all empty frames share
    // one byte.
    std::unordered_map<std::string, uint32_t> offsets;
    Bytes cell(size_t(fw) * fh);
    for (uint64_t r = 0; r < p.rows; ++r) {
        for (uint64_t c = 0; c < p.columns; ++c) {
            for (uint64_t y = 0; y < fh; ++y) {
                const uint8_t* from = pixels.data() + (r * fh + y) * sheet_width + c * fw;
                std::copy(from, from + fw, cell.begin() + static_cast<std::ptrdiff_t>(y * fw));
            }
            Cell coded = code_cell(cell, fw, fh, p.no_compression);
            uint64_t offset = frame_data.size();
            // Raw cells are never shared, so frame n starts at n * fw * fh: frame 3 of a 10x10
            // sheet lies at 300.
            if (p.no_compression) {
                frame_data.insert(frame_data.end(), coded.payload.begin(), coded.payload.end());
            } else {
                std::string key(coded.payload.begin(), coded.payload.end());
                auto [at, inserted] = offsets.emplace(std::move(key), static_cast<uint32_t>(offset));
                if (inserted)
                    frame_data.insert(frame_data.end(), coded.payload.begin(), coded.payload.end());
                else
                    offset = at->second;
            }
            // Checked after every cell, so the next cell's starting offset also fits the 32-bit
            // casts.
            if (frame_data.size() > 0xFFFFFFFFu)
                return make_error("frame data of " + to_string(frame_data.size()) +
                                  " bytes does not fit the 32-bit dataSize");
            records.i16_le(coded.x);
            records.i16_le(coded.y);
            records.i16_le(coded.width);
            records.i16_le(coded.height);
            records.u32_le(static_cast<uint32_t>(offset));
        }
    }

    // The light and shadow indices occupy the top of the palette; counts of 10 and 6 put the
    // boundary at 240. A band of 256 or more leaves no solid indices.
    const uint32_t band = uint32_t(p.light_count) + p.shadow_count;
    const uint32_t boundary = band > 256 ? 0 : 256 - band;
    std::array<bool, 256> used{};
    for (uint8_t index : pixels) used[index] = true;
    // Highest used index below the boundary: with 5, 200 and 245 in use and a boundary of 240 it
    // is 200. It stays 0 when only index 0 or band indices occur.
    uint8_t max_solid = 0;
    for (uint32_t index = 0; index < std::min<uint32_t>(boundary, 256); ++index)
        if (used[index]) max_solid = static_cast<uint8_t>(index);
    uint32_t flags = p.authored_flags;
    // The raw flag takes precedence: an uncompressed sheet does not gain kNoPixels here, even when
    // max_solid is 0.
    if (p.no_compression)
        flags |= zpk_flags::kNoCompression;
    else if (max_solid == 0)
        flags |= zpk_flags::kNoPixels;

    const uint32_t data_size = static_cast<uint32_t>(frame_data.size());
    const uint16_t frames = static_cast<uint16_t>(frame_count);
    ByteWriter out;
    out.reserve(2 + zpk_layout::kHeaderSizeV5 + palette.size() + records.size() + frame_data.size());
    // Both header versions hold this run, from the frame count to userDataSize.
    auto sizes_and_counts = [&] {
        out.u16_le(frames);
        out.u16_le(p.animation_time);
        out.u16_le(static_cast<uint16_t>(fw));
        out.u16_le(static_cast<uint16_t>(fh));
        out.u16_le(static_cast<uint16_t>(p.rows));
        out.u16_le(static_cast<uint16_t>(p.columns));
        out.u16_le(p.light_count);
        out.u16_le(p.shadow_count);
        out.u16_le(0);  // userDataSize
    };
    // Every version other than 5 takes the version 4 layout, so callers must check the number
    // first, as build_zpk_from_bmp does.
    if (p.version == 5) {
        out.u16_le(5);
        out.u32_le(data_size);
        sizes_and_counts();
        out.u16_le(p.y_sort_adjust);
        out.u32_le(flags);
        out.u16_le(p.blit_mode);
        out.u16_le(0);  // rowMeaning
        out.u16_le(0);  // unknown20
        out.u8(max_solid);
        out.u8(p.sort_transform);
        out.u8(0);  // userPaletteStart
        out.u8(0);  // userPalette
        text_field(out, p.category, zpk_layout::kCategoryWidthV5);
        text_field(out, p.description, zpk_layout::kDescriptionWidth);
        out.zeros(64);  // unknown76
    } else {
        out.u16_le(4);
        sizes_and_counts();
        // This layout has one byte each for the flags and the blit mode, so only their low eight
        // bits are stored.
        out.u8(static_cast<uint8_t>(flags));
        out.u8(max_solid);
        out.u32_le(data_size);
        text_field(out, p.category, zpk_layout::kCategoryWidthV3V4);
        out.u8(static_cast<uint8_t>(p.blit_mode));
        out.u8(0);  // rowMeaning
        out.u16_le(p.y_sort_adjust);
        out.u8(p.sort_transform);
        out.u8(0);  // userPaletteStart
        out.u8(0);  // userPalette
        text_field(out, p.description, zpk_layout::kDescriptionWidth);
        out.zeros(32);
    }
    // Offsets in the records count from the start of the frame data, not of the file, so they do
    // not depend on the header version.
    out.append(ByteView(palette));
    out.append(ByteView(records.bytes()));
    out.append(ByteView(frame_data));
    return out.take();
}

Result<Bytes> build_zpk_from_bmp(ByteView bmp, const ZpkConvertParams& params) {
    Result<IndexedSheet> sheet = read_bmp_sheet_bytes(bmp);
    if (!sheet) return make_error("Failed to extract BMP data: " + sheet.error());

    // The encoder compares only pixel totals, so a 20x10 sheet would pass there for an expected
    // 10x20 and be cut in the wrong places. Both sides are compared here.
    const uint64_t expected_width = uint64_t(params.frame_width) * params.columns;
    const uint64_t expected_height = uint64_t(params.frame_height) * params.rows;
    if (sheet->width != expected_width || sheet->height != expected_height)
        return make_error("Image dimensions (" + to_string(sheet->width) + "x" + to_string(sheet->height) +
                          ") don't match expected (" + to_string(expected_width) + "x" + to_string(expected_height) +
                          ")");
    const uint16_t version = params.version.value_or(4);
    if (version != 4 && version != 5)
        return make_error("unsupported ZPK output version " + to_string(version) + " (4 or 5)");

    ZpkEncodeParams encode;
    encode.category = params.category;
    encode.description = params.description;
    encode.frame_width = params.frame_width;
    encode.frame_height = params.frame_height;
    encode.rows = params.rows;
    encode.columns = params.columns;
    encode.animation_time = params.animation_time;
    encode.y_sort_adjust = params.y_sort_adjust;
    encode.light_count = params.light_count.value_or(0);
    encode.shadow_count = params.shadow_count.value_or(0);
    encode.blit_mode = params.blit_mode.value_or(0);
    encode.no_compression = params.no_compression;
    encode.version = version;
    encode.sort_transform = params.sort_transform.value_or(0);
    encode.authored_flags = params.authored_flags.value_or(0);
    Result<Bytes> sprite = encode_zpk_sheet(encode, sheet->pixels, sheet->palette);
    if (!sprite) return make_error("Failed to write ZPK: " + sprite.error());

    // The encoder can set these two bits by itself, so they are added to the caller's flags before
    // the linter is told what was authored.
    uint32_t authored = uint32_t(encode.authored_flags) | zpk_flags::kNoPixels;
    if (params.no_compression) authored |= zpk_flags::kNoCompression;
    // The finished bytes are linted, so the gate judges exactly what would be returned; one
    // blocking finding is enough to withhold the sprite.
    const std::vector<std::string> blocking = gate_findings(lint_zpk(*sprite, true, authored));
    if (!blocking.empty()) {
        std::string text = "ZPK failed the lint gate and was NOT written to the BLO: ";
        for (size_t i = 0; i < blocking.size(); ++i) text += (i ? "; " : "") + blocking[i];
        return make_error(std::move(text));
    }
    return sprite;
}

}  // namespace morvask::formats
