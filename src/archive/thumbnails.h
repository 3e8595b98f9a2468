#pragma once
// One frame of a sprite as a small PNG data URL, scaled down to fit a square.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "archive/batch_limits.h"
#include "archive/sprite_requests.h"
#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::archive {

struct ZpkThumbnail {
    std::string data_url;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t frame_count = 0;
    static constexpr auto json_fields =
        std::tuple{field("data_url", &ZpkThumbnail::data_url), field("width", &ZpkThumbnail::width),
                   field("height", &ZpkThumbnail::height), field("frame_count", &ZpkThumbnail::frame_count)};
};

struct ZpkThumbnailResult {
    std::string request_id;
    bool success = false;
    std::optional<std::string> data_url;
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;
    std::optional<uint16_t> frame_count;
    std::optional<std::string> error;
    static constexpr auto json_fields = std::tuple{
        field("request_id", &ZpkThumbnailResult::request_id), field("success", &ZpkThumbnailResult::success),
        field("data_url", &ZpkThumbnailResult::data_url),     field("width", &ZpkThumbnailResult::width),
        field("height", &ZpkThumbnailResult::height),         field("frame_count", &ZpkThumbnailResult::frame_count),
        field("error", &ZpkThumbnailResult::error)};
};

struct ThumbnailSize {
    uint32_t width = 0, height = 0;
};
// The size a w x h frame is drawn at for `max_size`; never larger than the frame.
ThumbnailSize thumbnail_size(uint32_t w, uint32_t h, uint32_t max_size);
// Nearest-neighbour resampling of RGBA pixels.
Bytes scale_nearest_rgba(ByteView rgba, uint32_t w, uint32_t h, uint32_t new_w, uint32_t new_h);

// The thumbnail's RGBA picture before scaling (index 0 transparent, the rest opaque).
struct ThumbnailPicture {
    Bytes rgba;
    uint32_t width = 0, height = 0;
    uint16_t frame_count = 0;
};
// The frame's pixels are taken from `budget` (a batch's share) before it is decoded.
Result<ThumbnailPicture> thumbnail_picture(ByteView entry, const std::string& entry_name, uint32_t frame_index,
                                           BatchBudget* budget = nullptr);

Result<ZpkThumbnail> extract_zpk_thumbnail(const std::string& blo_path, const std::string& entry_name,
                                           uint32_t frame_index, uint32_t max_size, BatchBudget* budget = nullptr);
// At most `limits.max_pixels` decoded pixels per call; requests past it get their failure record.
std::vector<ZpkThumbnailResult> extract_zpk_thumbnails_batch(const std::vector<ZpkThumbnailRequest>& requests,
                                                             uint32_t max_size, const BatchLimits& limits = {});

}  // namespace morvask::archive
