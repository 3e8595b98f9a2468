/*
 * Decodes sprite frames for many requests at once and packs them as base64 records, palette
 * indices or finished RGBA pixels. The binary forms work in three phases: decode on the pool, walk
 * the results in request order to fix blob offsets in a JSON directory, then copy pixels on the
 * pool into one buffer. The second phase and the copying phase must visit palettes and frames in
 * the same order, or the directory would point at the wrong bytes. RGBA output passes each palette
 * index through a 256-entry table built from the header, palette and light. decode_render_answer
 * checks such a buffer when it is read back.
 */
#include "archive/sprite_batches.h"

#include <cmath>
#include <cstring>

#include "archive/worker_pool.h"
#include "base/base64.h"

namespace morvask::archive {
namespace {

// Clamps a single-precision value into a byte the way every colour step here does:
// capped at 255, raised to at least 0, rounded half away from zero.
uint8_t to_byte(float v) {
    // A NaN would pass through both min and max unchanged, and converting it to an integer is
    // undefined.
    if (std::isnan(v)) return 0;
    v = std::min(v, 255.0f);
    v = std::max(v, 0.0f);
    return static_cast<uint8_t>(std::round(v));
}

Json blob_frames_json(const std::vector<ZpkBlobFrame>& frames) { return json_encode(frames); }

// The raw render answer, laid out before any pixel is written: u32 J, the directory's J
// bytes, then room for the blob, left uncleared. Each request's pixels are then written
// once, straight into their place; the directory's offsets cover the blob exactly, so no
// byte of it stays unwritten.
struct RawAnswer {
    // blob points into the buffer owned by answer. It stays valid when the struct is moved,
    // because the heap block itself does not move.
    BatchAnswer answer;
    uint8_t* blob = nullptr;
};

RawAnswer lay_out_answer(const Json& directory, uint64_t blob_size) {
    std::string text;
    try {
        // dump throws when a string is not valid UTF-8, which a path or name quoted in an error
        // text can cause. The directory then becomes an empty array, and the blob still follows
        // it.
        text = directory.dump();
    } catch (const Json::exception&) {
        text = "[]";
    }
    RawAnswer out;
    // With the 2-byte directory "[]" and a 10-byte blob the answer is 16 bytes and the blob starts
    // at 6. The blob has no alignment, so it must be written bytewise.
    out.answer.size = static_cast<size_t>(4 + text.size() + blob_size);
    out.answer.bytes.reset(new uint8_t[out.answer.size]);
    store_u32_le(out.answer.bytes.get(), static_cast<uint32_t>(text.size()));
    std::copy(text.begin(), text.end(), out.answer.bytes.get() + 4);
    out.blob = out.answer.bytes.get() + 4 + text.size();
    return out;
}

// Runs fn(i) for every request on the worker pool; the order does not matter.
template <class Fn>
void for_each_request(size_t count, Fn&& fn) {
    parallel_for_index(count, [&](size_t i) { fn(i); });
}

// A failed request still gets its element but takes no blob space. Readers must look at "ok"
// before expecting a header or frames.
Json failure_element(uint32_t index, const std::string& error) {
    Json element = Json::object();
    element["i"] = index;
    element["ok"] = false;
    element["error"] = error;
    return element;
}

}  // namespace

std::vector<ZpkRenderResult> render_zpk_frames_batch(const std::vector<ZpkRenderRequest>& requests,
                                                     const BatchLimits& limits) {
    // One budget covers the whole batch and is passed to each decode, so a large request can leave
    // too little for others.
    BatchBudget budget(limits.max_pixels);
    return ordered_parallel_map(requests.size(), [&](size_t i) {
        const ZpkRenderRequest& r = requests[i];
        ZpkRenderResult out;
        out.index = r.index;
        // A failed decode fills in the error and leaves the other fields at their defaults; the
        // remaining requests carry on. The base64 work below also runs inside the worker, so it is
        // spread over the pool.
        auto sprite = decode_zpk_frames(r.blo_path, r.entry_name, r.frame_indices, &budget);
        if (!sprite) {
            out.error = sprite.error();
            return out;
        }
        out.success = true;
        out.palette_base64 = base64_encode(sprite->palette);
        out.header = sprite->header;
        for (const auto& f : sprite->frames)
            out.frames.push_back(ZpkFrameData{f.width, f.height, f.x, f.y, base64_encode(f.pixels)});
        return out;
    });
}

BatchAnswer render_zpk_frames_batch_binary(const std::vector<ZpkRenderRequest>& requests, const BatchLimits& limits) {
    BatchBudget budget(limits.max_pixels);
    // The decoded sprites stay in memory until the copy phase has finished, because the blob size
    // is not known before all of them are decoded.
    auto decoded = ordered_parallel_map(requests.size(), [&](size_t i) {
        const ZpkRenderRequest& r = requests[i];
        return decode_zpk_frames(r.blo_path, r.entry_name, r.frame_indices, &budget);
    });
    Json directory = Json::array();
    std::vector<uint64_t> starts(decoded.size(), 0);  // where each request's palette goes in the blob
    uint64_t blob_size = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (!decoded[i]) {
            directory.push_back(failure_element(requests[i].index, decoded[i].error()));
            continue;
        }
        const ZpkDisplaySprite& sprite = *decoded[i];
        Json element = Json::object();
        element["i"] = requests[i].index;
        element["ok"] = true;
        element["header"] = json_encode(sprite.header);
        // Offsets count from the start of the blob, not of the answer. If the first request has a
        // 1024-byte palette and one frame of 100 pixels, its frame starts at 1024 and the next
        // request's palette at 1124.
        starts[i] = blob_size;
        element["pal"] = Json::array({blob_size, uint64_t(sprite.palette.size())});
        blob_size += sprite.palette.size();
        std::vector<ZpkBlobFrame> frames;
        for (const auto& f : sprite.frames) {
            frames.push_back(ZpkBlobFrame{f.width, f.height, f.x, f.y, blob_size, f.pixels.size()});
            blob_size += f.pixels.size();
        }
        element["frames"] = blob_frames_json(frames);
        directory.push_back(std::move(element));
    }
    RawAnswer answer = lay_out_answer(directory, blob_size);
    for_each_request(decoded.size(), [&](size_t i) {
        if (!decoded[i]) return;
        // Each request owns a separate range of the blob, so the workers can write at the same
        // time without a lock. Only the start is stored; the frame positions follow from copying
        // in the order used for the directory.
        uint8_t* at = answer.blob + starts[i];
        at = std::copy(decoded[i]->palette.begin(), decoded[i]->palette.end(), at);
        for (const auto& f : decoded[i]->frames) at = std::copy(f.pixels.begin(), f.pixels.end(), at);
    });
    return std::move(answer.answer);
}

// Splits 0 to 95 into 4 colours of 24 brightness steps. Permutation 30 gives colour 1 and step 6,
// so red at about 0.75. Step 0 is full brightness and step 23 is 0.05. A number outside the range
// returns a default LightColour.
LightColour light_colour(int32_t permutation) {
    static constexpr float kColours[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 64, 255}};
    LightColour out;
    if (permutation < 0 || permutation > 95) return out;
    int c = permutation / 24, s = permutation % 24;
    out.rgb = {kColours[c][0], kColours[c][1], kColours[c][2]};
    out.brightness = (static_cast<float>(s) / -23.0f) * 0.95f + 1.0f;
    return out;
}

RgbaColourTable rgba_colour_table(const ZpkDisplaySprite& sprite, const LightColour& light, float light_factor) {
    const ZpkHeaderInfo& h = sprite.header;
    // Shadow indices fill the top of the palette and light indices lie directly below them. With
    // 16 shadows and 32 lights, shadows start at 240 and lights at 208. A count too large for the
    // room left makes its range start at 0 instead of wrapping around.
    const uint16_t shadow_start = h.shadow_count > 256 ? 0 : static_cast<uint16_t>(256 - h.shadow_count);
    const uint16_t light_start = h.light_count > shadow_start ? 0 : static_cast<uint16_t>(shadow_start - h.light_count);
    const bool has_shadow = h.shadow_count != 0;
    const bool has_light = h.light_count != 0;

    RgbaColourTable colours{};
    const uint8_t low_alpha = to_byte(light_factor * 192.0f);
    for (unsigned m = 0; m < 256; ++m) {
        auto& c = colours[m];
        // This test comes first, so a shadow index or a transparent index 0 stays clear even where
        // the light range would include it. With no_compression set, index 0 is treated like any
        // other index.
        if ((m == 0 && !h.no_compression) || (has_shadow && m >= shadow_start)) {
            c = {0, 0, 0, 0};
        } else if (has_light && m >= light_start && m < shadow_start) {
            for (int k = 0; k < 3; ++k) c[k] = to_byte(light.rgb[k] * light.brightness);
            // Alpha climbs by 4 per light index. At factor 1 the first has 68 and the 32nd has
            // 192; from the 48th on the sum is 256 or more and is clamped to 255.
            c[3] = to_byte(static_cast<float>((m - light_start + 1) * 4 + 64) * light_factor);
        } else {
            // The palette must hold 4 bytes for each index that reaches this branch, which means
            // 1024 bytes when 255 is among them. Nothing here checks its size.
            const uint8_t* p = sprite.palette.data() + m * 4;  // blue, green, red, unused
            c = {p[2], p[1], p[0], 255};
            // In a sprite with lights, a factor below 1 also fades indices 0 and 1: at 0.5 their
            // alpha is 96. At 1 or above they stay opaque.
            if (m <= 1 && has_light && light_factor < 1.0f) c[3] = low_alpha;
        }
    }
    return colours;
}

// out must have room for 4 bytes per index. The indices need no check, since a byte cannot exceed
// the 256-entry table.
void write_rgba(ByteView indices, const RgbaColourTable& colours, uint8_t* out) {
    for (uint8_t m : indices) {
        std::memcpy(out, colours[m].data(), 4);
        out += 4;
    }
}

std::vector<RgbaFrame> render_rgba_with_light(const ZpkDisplaySprite& sprite, const LightColour& light, float light_factor) {
    const RgbaColourTable colours = rgba_colour_table(sprite, light, light_factor);
    std::vector<RgbaFrame> out;
    out.reserve(sprite.frames.size());
    for (const auto& f : sprite.frames) {
        RgbaFrame frame;
        frame.x = f.x;
        frame.y = f.y;
        // A frame without area keeps its position and its place in the list, so output frame n
        // still belongs to input frame n, but its size and pixels stay at their defaults.
        if (f.width != 0 && f.height != 0) {
            frame.width = f.width;
            frame.height = f.height;
            frame.rgba.resize(f.pixels.size() * 4);
            write_rgba(f.pixels, colours, frame.rgba.data());
        }
        out.push_back(std::move(frame));
    }
    return out;
}

BatchAnswer render_zpk_rgba_batch(const std::vector<ZpkRgbaRequest>& requests, const ZpkRgbaParams& params,
                                  const BatchLimits& limits) {
    // glow_boost and light_gamma are part of the record but do not change the picture.
    const float light_factor = params.light_alpha_scale * params.bake_alpha;
    BatchBudget budget(limits.max_pixels);
    // The budget is applied while decoding to palette indices; the blob later holds four bytes for
    // each of those pixels.
    auto decoded = ordered_parallel_map(requests.size(), [&](size_t i) {
        const ZpkRgbaRequest& r = requests[i];
        return decode_zpk_frames(r.blo_path, r.entry_name, r.frame_indices, &budget);
    });
    Json directory = Json::array();
    std::vector<uint64_t> starts(decoded.size(), 0);
    uint64_t blob_size = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (!decoded[i]) {
            directory.push_back(failure_element(requests[i].index, decoded[i].error()));
            continue;
        }
        Json element = Json::object();
        element["i"] = requests[i].index;
        element["ok"] = true;
        element["header"] = json_encode(decoded[i]->header);
        starts[i] = blob_size;
        std::vector<ZpkBlobFrame> frames;
        for (const auto& f : decoded[i]->frames) {
            // A frame without area is listed with size 0 at the current offset. The same condition
            // makes the copy loop skip it, and the two must agree or later frames would land at
            // the wrong offsets.
            const bool drawn = f.width != 0 && f.height != 0;
            const uint64_t size = drawn ? uint64_t(f.pixels.size()) * 4 : 0;
            frames.push_back(ZpkBlobFrame{drawn ? f.width : 0, drawn ? f.height : 0, f.x, f.y, blob_size, size});
            blob_size += size;
        }
        element["frames"] = blob_frames_json(frames);
        directory.push_back(std::move(element));
    }
    RawAnswer answer = lay_out_answer(directory, blob_size);
    for_each_request(decoded.size(), [&](size_t i) {
        if (!decoded[i]) return;
        // The table is built per request because palette and light permutation differ between
        // requests, while light_factor is common to the batch. Building it once per request lets
        // all frames of that sprite share it.
        const RgbaColourTable colours =
            rgba_colour_table(*decoded[i], light_colour(requests[i].light_permutation), light_factor);
        uint8_t* at = answer.blob + starts[i];
        for (const auto& f : decoded[i]->frames) {
            if (f.width == 0 || f.height == 0) continue;
            write_rgba(f.pixels, colours, at);
            at += f.pixels.size() * 4;
        }
    });
    return std::move(answer.answer);
}

// Checks the framing and that each listed range lies inside the blob. It does not compare frame
// sizes with widths and heights, so callers cannot rely on that.
Result<RenderAnswer> decode_render_answer(ByteView raw) {
    ByteReader in(raw);
    auto length = in.u32_le();
    if (!length) return make_error("render answer: missing directory length");
    auto text = in.text(*length);
    if (!text) return make_error("render answer: directory is cut short");
    auto directory = parse_json_strict(*text);
    if (!directory) return make_error("render answer: directory is not JSON: " + directory.error());
    if (!directory->is_array()) return make_error("render answer: directory is not an array");
    RenderAnswer out;
    out.blob.assign(raw.begin() + static_cast<ptrdiff_t>(in.position()), raw.end());
    auto inside = [&](const Json& offset, const Json& size) {
        // Negative and fractional numbers are refused here, before they could be converted to
        // unsigned offsets.
        if (!offset.is_number_unsigned() || !size.is_number_unsigned()) return false;
        uint64_t o = offset.get<uint64_t>(), s = size.get<uint64_t>();
        // Written as a subtraction because o + s could wrap in 64 bits; the first test keeps the
        // subtraction from going below zero. For a 10-byte blob, offset 8 with size 2 passes and
        // size 3 fails, while offset 10 with size 0 is allowed.
        return o <= out.blob.size() && s <= out.blob.size() - o;
    };
    for (const Json& element : *directory) {
        if (!element.is_object() || !element.contains("i") || !element.contains("ok") || !element["ok"].is_boolean())
            return make_error("render answer: malformed directory element");
        if (!element["ok"].get<bool>()) continue;
        // The palette is optional because RGBA answers carry finished colours and list none.
        if (element.contains("pal")) {
            const Json& pal = element["pal"];
            if (!pal.is_array() || pal.size() != 2 || !inside(pal[0], pal[1]))
                return make_error("render answer: palette outside the blob");
        }
        if (!element.contains("frames") || !element["frames"].is_array())
            return make_error("render answer: missing frames");
        for (const Json& f : element["frames"]) {
            if (!f.is_object() || !f.contains("o") || !f.contains("s") || !inside(f["o"], f["s"]))
                return make_error("render answer: frame outside the blob");
        }
    }
    // Moved out last, since the loop above works on references into this directory.
    out.directory = std::move(*directory);
    return out;
}

}  // namespace morvask::archive
