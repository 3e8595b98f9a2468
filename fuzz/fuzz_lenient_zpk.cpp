// Outside sprites through the lenient display decoder, the thumbnail picture and the RGBA
// light renderer. The first two bytes choose frame indices, the rest is the entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/sprite_batches.h"
#include "archive/thumbnails.h"
#include "archive/zpk_display.h"

using namespace morvask;
using namespace morvask::archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    std::vector<uint32_t> indices;
    for (int i = 0; i < (data[0] & 7); ++i) indices.push_back(data[1] + i * 3u);
    const ByteView entry(data + 2, size - 2);

    // Keeps each run quick, so the target reaches millions of runs: skip entries whose
    // frames (all of them, and the chosen ones) add up to more than 1 Ki pixels. The
    // decoder's own budget (small in fuzz builds) is exercised by decode_zpk_entry itself.
    auto header = read_display_header(entry);
    if (!header) return 0;
    constexpr uint64_t kMaxPixels = 1u << 10;
    uint64_t pixels = 0;
    for (uint64_t k = 0; k < header->frame_count && pixels <= kMaxPixels; ++k)
        if (auto r = read_frame_record(entry, *header, k)) pixels += uint64_t(r->abs_width()) * r->abs_height();
    std::vector<uint32_t> chosen = indices;
    chosen.push_back(data[1]);  // the thumbnail's frame
    if (indices.empty()) chosen.push_back(0);  // read even when the sprite states no frames
    for (uint32_t i : chosen) {
        const uint64_t k = header->frame_count == 0 ? 0 : std::min<uint64_t>(i, header->frame_count - 1u);
        if (auto r = read_frame_record(entry, *header, k)) pixels += uint64_t(r->abs_width()) * r->abs_height();
    }
    if (pixels > kMaxPixels) return 0;

    auto sprite = decode_zpk_entry(entry, indices);
    if (!sprite) return 0;
    for (const auto& f : sprite->frames)
        if (f.pixels.size() != uint64_t(f.width) * f.height) __builtin_trap();
    auto rgba = render_rgba_with_light(*sprite, light_colour(int32_t(data[1]) - 10), 0.75f);
    for (size_t i = 0; i < rgba.size(); ++i)
        if (rgba[i].rgba.size() != sprite->frames[i].pixels.size() * 4) __builtin_trap();
    auto picture = thumbnail_picture(entry, "fuzz.zpk", data[1]);
    if (picture && picture->width > 0) {
        ThumbnailSize s = thumbnail_size(picture->width, picture->height, data[0]);
        Bytes scaled = scale_nearest_rgba(picture->rgba, picture->width, picture->height, s.width, s.height);
        if (scaled.size() != uint64_t(s.width) * s.height * 4) __builtin_trap();
    }
    return 0;
}
