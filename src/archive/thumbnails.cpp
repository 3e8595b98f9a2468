/*
 * Makes a PNG data URL from one frame of a sprite. The archive entry goes through
 * thumbnail_picture, which decodes the frame and turns palette indices into RGBA, then through the
 * size calculation and nearest-neighbour scaling to the PNG encoder. The batch call runs this
 * chain for each request on the worker pool, with one BatchBudget shared by all tasks. Failures
 * travel up as Results, and the batch stores them per request instead of stopping.
 */
#include "archive/thumbnails.h"

#include <algorithm>

#include "archive/blo_archive.h"
#include "archive/worker_pool.h"
#include "archive/zpk_display.h"
#include "base/base64.h"
#include "image/png_codec.h"

namespace morvask::archive {

// For max_size 64, a 256 x 100 frame becomes 64 x 25, since 100 * 0.25 is 25. A 1000 x 3 frame
// gives 0.192 for the short side, which truncates to 0 and is raised to 1.
ThumbnailSize thumbnail_size(uint32_t w, uint32_t h, uint32_t max_size) {
    // Past this test the longer side exceeds max_size and so is at least 1, which keeps the
    // divisions below from dividing by zero.
    if (max_size >= w && max_size >= h) return {w, h};  // never scaled up
    // The longer side becomes max_size and the other keeps the ratio, in single precision
    // and truncated. A side that would come out as 0 pixels (a very thin frame, or
    // max_size 0) is drawn 1 pixel wide, so every thumbnail stays a valid picture.
    const float m = static_cast<float>(max_size);
    uint32_t new_w, new_h;
    if (w > h) {
        new_w = max_size;
        new_h = static_cast<uint32_t>(static_cast<float>(h) * (m / static_cast<float>(w)));
    } else {
        new_h = max_size;
        new_w = static_cast<uint32_t>(static_cast<float>(w) * (m / static_cast<float>(h)));
    }
    return {std::max<uint32_t>(new_w, 1), std::max<uint32_t>(new_h, 1)};
}

// The caller must supply w * h * 4 source bytes; nothing here checks it. Shrinking 5 columns to 2
// takes source columns 0 and 2.
Bytes scale_nearest_rgba(ByteView rgba, uint32_t w, uint32_t h, uint32_t new_w, uint32_t new_h) {
    // Target pixel (x, y) takes source pixel (x * w / new_w, y * h / new_h): the source
    // pixel under the target pixel's top-left corner, in exact integer arithmetic.
    Bytes out(size_t(new_w) * new_h * 4);
    // The 64-bit counters keep y * h and x * w from wrapping at 32 bits.
    for (uint64_t y = 0; y < new_h; ++y) {
        uint64_t sy = y * h / new_h;
        for (uint64_t x = 0; x < new_w; ++x) {
            uint64_t sx = x * w / new_w;
            std::copy_n(rgba.data() + (sy * w + sx) * 4, 4, out.data() + (y * new_w + x) * 4);
        }
    }
    return out;
}

Result<ThumbnailPicture> thumbnail_picture(ByteView entry, const std::string& entry_name, uint32_t frame_index,
                                           BatchBudget* budget) {
    auto header = read_display_header(entry, " for '" + entry_name + "'");
    if (!header) return std::move(header).take_error();
    const ZpkDisplayHeader& h = *header;
    // With 5 frames, index 9 becomes 4. With a frame count of 0, record 0 is still tried and fails
    // if its bytes are not there.
    uint64_t k = h.frame_count == 0 ? 0 : std::min<uint64_t>(frame_index, h.frame_count - 1u);
    uint64_t record_at = h.frame_info_start() + zpk_layout::kFrameRecordSize * k;
    auto record = read_frame_record(entry, h, k);
    if (!record)
        return make_error("Frame info offset " + std::to_string(record_at) + " + 12 exceeds ZPK data length " +
                          std::to_string(entry.size()));
    ThumbnailPicture out;
    out.frame_count = h.frame_count;
    const uint64_t w = record->abs_width(), hh = record->abs_height();
    // An empty frame is a success with width 0 and the frame count set; it returns before anything
    // is taken from the budget.
    if (w == 0 || hh == 0) return out;
    // This ceiling applies even when no budget is passed, and it comes before the pixel buffers
    // are allocated.
    if (w * hh > kMaxRequestPixels)
        return make_error("Sprite frames exceed the pixel budget of " + std::to_string(kMaxRequestPixels) +
                          " pixels per request");
    if (budget && !budget->take(w * hh)) return make_error(batch_pixels_text(budget->limit()));
    ZpkDisplayFrame frame = decode_display_frame(entry, h, *record);
    out.width = frame.width;
    out.height = frame.height;
    out.rgba.resize(frame.pixels.size() * 4);
    // read_display_header has already checked that the palette block lies inside the entry.
    const uint8_t* pal = entry.data() + h.palette_start;  // blue, green, red, unused
    uint8_t* dst = out.rgba.data();
    for (uint8_t m : frame.pixels) {
        dst[0] = pal[m * 4 + 2];
        dst[1] = pal[m * 4 + 1];
        dst[2] = pal[m * 4 + 0];
        dst[3] = m == 0 ? 0 : 255;  // index 0 is transparent here even without compression
        dst += 4;
    }
    return out;
}

Result<ZpkThumbnail> extract_zpk_thumbnail(const std::string& blo_path, const std::string& entry_name,
                                           uint32_t frame_index, uint32_t max_size, BatchBudget* budget) {
    const std::string name = trim_entry_name(entry_name);
    if (!path_exists(blo_path)) return make_error("BLO file does not exist: " + blo_path);
    auto bytes = read_entry_to_decode(blo_path, name);
    if (!bytes) return std::move(bytes).take_error();
    auto picture = thumbnail_picture(*bytes, name, frame_index, budget);
    if (!picture) return std::move(picture).take_error();
    ZpkThumbnail out;
    out.frame_count = picture->frame_count;
    // No picture to draw: the result succeeds with an empty data_url and size 0 x 0.
    if (picture->width == 0) return out;
    // These are the frame's own dimensions, not those of the scaled PNG.
    out.width = picture->width;
    out.height = picture->height;
    ThumbnailSize size = thumbnail_size(picture->width, picture->height, max_size);
    // At unchanged size the pixels are moved rather than copied, so picture->rgba must not be read
    // after this.
    Bytes scaled = size.width == picture->width && size.height == picture->height
                       ? std::move(picture->rgba)
                       : scale_nearest_rgba(picture->rgba, picture->width, picture->height, size.width, size.height);
    auto png = image::encode_png_rgba(size.width, size.height, scaled);
    if (!png) return make_error("Failed to encode PNG: " + png.error());
    out.data_url = "data:image/png;base64," + base64_encode(*png);
    return out;
}

std::vector<ZpkThumbnailResult> extract_zpk_thumbnails_batch(const std::vector<ZpkThumbnailRequest>& requests,
                                                             uint32_t max_size, const BatchLimits& limits) {
    // The tasks hold this by reference, which works because ordered_parallel_map returns after
    // they have finished. When pixels run short, which requests are refused can depend on how the
    // threads are scheduled.
    BatchBudget budget(limits.max_pixels);
    return ordered_parallel_map(requests.size(), [&](size_t i) {
        const ZpkThumbnailRequest& r = requests[i];
        ZpkThumbnailResult out;
        out.request_id = r.request_id;
        auto thumb = extract_zpk_thumbnail(r.blo_path, r.entry_name, r.frame_index, max_size, &budget);
        if (!thumb) {
            out.error = thumb.error();
            return out;
        }
        out.success = true;
        out.data_url = std::move(thumb->data_url);
        out.width = thumb->width;
        out.height = thumb->height;
        out.frame_count = thumb->frame_count;
        return out;
    });
}

}  // namespace morvask::archive
