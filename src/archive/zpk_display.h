#pragma once
// The lenient ZPK reader used for display: it validates the header only as far as it
// takes to find the palette and frame records, and cuts damaged rows instead of refusing
// them. Also the category commands, which read only a sprite's category text.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "archive/batch_limits.h"
#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"
#include "formats/zpk_codec.h"

namespace morvask::archive {

namespace zpk_layout {
namespace strict = formats::zpk_layout;
inline constexpr uint64_t kMinEntrySize = 32;
inline constexpr uint64_t kPaletteSize = strict::kPaletteSize;  // 256 entries of blue, green, red, unused
inline constexpr uint64_t kFrameRecordSize = strict::kFrameInfoSize;  // i16 x, i16 y, i16 width, i16 height, u32 offset
inline constexpr uint8_t kNoCompression = 0x80;
inline constexpr uint8_t kLongRowLength = strict::kExtendedRowLength;  // followed by the length as u16
inline constexpr uint64_t kV34CategoryOffset = strict::v2to4::kCategory, kV34CategorySize = strict::kCategoryWidthV3V4;
inline constexpr uint64_t kV5CategoryOffset = strict::v5::kCategory, kV5CategorySize = strict::kCategoryWidthV5;
// Where the palette starts, by version (0 for unsupported versions).
inline uint64_t palette_start(uint16_t version) {
    switch (version) {
        case 2: return strict::kVersionSize + strict::kHeaderSizeV2;
        case 3: return strict::kVersionSize + strict::kHeaderSizeV3;
        case 4: return strict::kVersionSize + strict::kHeaderSizeV4;
        case 5: return strict::kVersionSize + strict::kHeaderSizeV5;
        default: return 0;
    }
}
}  // namespace zpk_layout

// Most decoded pixels one request may produce (all its frames together). A crafted
// sprite could otherwise ask for tens of gigabytes; real sprite sheets stay far below.
#ifdef MORVASK_FUZZ_CAPS
inline constexpr uint64_t kMaxRequestPixels = uint64_t(1) << 20;
#else
inline constexpr uint64_t kMaxRequestPixels = uint64_t(64) * 1024 * 1024;
#endif

struct ZpkHeaderInfo {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t row_count = 0;
    uint16_t column_count = 0;
    uint16_t animation_time = 0;
    int16_t y_sort_adjust = 0;
    uint16_t shadow_count = 0;
    uint16_t light_count = 0;
    uint16_t row_meaning = 0;
    uint16_t blit_mode = 0;
    bool no_compression = false;
    static constexpr auto json_fields = std::tuple{
        field("width", &ZpkHeaderInfo::width),
        field("height", &ZpkHeaderInfo::height),
        field("row_count", &ZpkHeaderInfo::row_count),
        field("column_count", &ZpkHeaderInfo::column_count),
        field("animation_time", &ZpkHeaderInfo::animation_time),
        field("y_sort_adjust", &ZpkHeaderInfo::y_sort_adjust),
        field("shadow_count", &ZpkHeaderInfo::shadow_count),
        field("light_count", &ZpkHeaderInfo::light_count),
        field("row_meaning", &ZpkHeaderInfo::row_meaning),
        field("blit_mode", &ZpkHeaderInfo::blit_mode),
        field("no_compression", &ZpkHeaderInfo::no_compression)};
};

// The header fields the display needs, read from one entry.
struct ZpkDisplayHeader {
    uint16_t version = 0;
    uint16_t frame_count = 0;
    uint16_t user_data_size = 0;
    uint64_t palette_start = 0;
    ZpkHeaderInfo info;
    uint64_t frame_info_start() const { return palette_start + zpk_layout::kPaletteSize + user_data_size; }
    uint64_t frame_data_start() const { return frame_info_start() + zpk_layout::kFrameRecordSize * frame_count; }
};

struct ZpkFrameRecord {
    int16_t x = 0, y = 0, width = 0, height = 0;
    uint32_t offset = 0;
    // Magnitudes, widened: -32768 gives 32768.
    uint32_t abs_width() const { return width < 0 ? uint32_t(-int32_t(width)) : uint32_t(width); }
    uint32_t abs_height() const { return height < 0 ? uint32_t(-int32_t(height)) : uint32_t(height); }
};

struct ZpkDisplayFrame {
    Bytes pixels;  // width * height palette indices, rows top to bottom, un-mirrored
    uint32_t width = 0;
    uint32_t height = 0;
    int16_t x = 0;
    int16_t y = 0;
};

struct ZpkDisplaySprite {
    Bytes palette;  // the 1024 stored bytes
    std::vector<ZpkDisplayFrame> frames;
    ZpkHeaderInfo header;
};

// Header checks shared by the decoder and the thumbnail: size, version, palette.
// `too_small_suffix` is appended to the too-small text (the thumbnail names the entry).
Result<ZpkDisplayHeader> read_display_header(ByteView entry, const std::string& too_small_suffix = {});
// Frame record k, or nothing when its 12 bytes do not end inside the entry.
std::optional<ZpkFrameRecord> read_frame_record(ByteView entry, const ZpkDisplayHeader& header, uint64_t k);
// Decodes one frame from its record (raw copy or lenient rows, then mirror and flip).
ZpkDisplayFrame decode_display_frame(ByteView entry, const ZpkDisplayHeader& header, const ZpkFrameRecord& record);

// Decodes the frames `indices` (every frame when empty) of a sprite already in memory. The
// frames' pixels are taken from `budget` (a batch's share) before anything is decoded.
Result<ZpkDisplaySprite> decode_zpk_entry(ByteView entry, const std::vector<uint32_t>& indices,
                                          BatchBudget* budget = nullptr);
// Opens the archive through the open-archive table and decodes the entry.
Result<ZpkDisplaySprite> decode_zpk_frames(const std::string& blo_path, const std::string& entry_name,
                                           const std::vector<uint32_t>& indices, BatchBudget* budget = nullptr);

// Fills `buffer` (width * rows bytes, zero) from row-encoded data starting at `start`.
void decode_frame_lenient(ByteView data, uint64_t start, uint8_t* buffer, uint64_t buffer_size, uint32_t width,
                          uint32_t rows);
void mirror_frame_rows(uint8_t* buffer, uint32_t width, uint32_t height);
void flip_frame_rows(uint8_t* buffer, uint32_t width, uint32_t height);

// ---- categories ----------------------------------------------------------------------

struct ZpkCategory {
    std::string entry_name;
    std::string category;
    static constexpr auto json_fields =
        std::tuple{field("entry_name", &ZpkCategory::entry_name), field("category", &ZpkCategory::category)};
};

struct BloCategories {
    std::string blo_path;
    std::optional<uint64_t> mtime;
    std::vector<ZpkCategory> categories;
    static constexpr auto json_fields = std::tuple{field("blo_path", &BloCategories::blo_path),
                                                   field("mtime", &BloCategories::mtime),
                                                   field("categories", &BloCategories::categories)};
};

// The category text of a sprite entry ("" for version 2, other versions, short entries).
std::string zpk_category_of(ByteView entry);
Result<std::string> extract_zpk_category(const std::string& blo_path, const std::string& entry_name);
Result<std::vector<ZpkCategory>> extract_all_categories_from_blo(const std::string& blo_path);
std::vector<BloCategories> get_blo_categories_batch(const std::vector<std::string>& paths);

}  // namespace morvask::archive
