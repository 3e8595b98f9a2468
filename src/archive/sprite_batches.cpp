#include "archive/sprite_batches.h"

#include <cmath>

#include "archive/worker_pool.h"
#include "base/base64.h"

namespace morvask::archive {
namespace {

constexpr size_t kFrameBlobReserve = 8 * 1024 * 1024;
constexpr size_t kRgbaBlobReserve = 32 * 1024 * 1024;

// u32 J, the directory's J bytes, then the blob, allocated once.
Bytes frame_answer(const Json& directory, const Bytes& blob) {
    std::string text;
    try {
        text = directory.dump();
    } catch (const Json::exception&) {
        text = "[]";
    }
    Bytes out;
    out.reserve(4 + text.size() + blob.size());
    ByteWriter w(std::move(out));
    w.u32_le(static_cast<uint32_t>(text.size()));
    w.append(std::string_view(text));
    w.append(ByteView(blob));
    return w.take();
}

// Clamps a single-precision value into a byte the way every colour step here does:
// capped at 255, raised to at least 0, rounded half away from zero.
uint8_t to_byte(float v) {
    if (std::isnan(v)) return 0;
    v = std::min(v, 255.0f);
    v = std::max(v, 0.0f);
    return static_cast<uint8_t>(std::round(v));
}

Json blob_frames_json(const std::vector<ZpkBlobFrame>& frames) { return json_encode(frames); }

}  // namespace

std::vector<ZpkRenderResult> render_zpk_frames_batch(const std::vector<ZpkRenderRequest>& requests) {
    return ordered_parallel_map(requests.size(), [&](size_t i) {
        const ZpkRenderRequest& r = requests[i];
        ZpkRenderResult out;
        out.index = r.index;
        auto sprite = decode_zpk_frames(r.blo_path, r.entry_name, r.frame_indices);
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

Bytes render_zpk_frames_batch_binary(const std::vector<ZpkRenderRequest>& requests) {
    auto decoded = ordered_parallel_map(requests.size(), [&](size_t i) {
        const ZpkRenderRequest& r = requests[i];
        return decode_zpk_frames(r.blo_path, r.entry_name, r.frame_indices);
    });
    Json directory = Json::array();
    Bytes blob;
    blob.reserve(kFrameBlobReserve);
    for (size_t i = 0; i < decoded.size(); ++i) {
        Json element = Json::object();
        element["i"] = requests[i].index;
        if (!decoded[i]) {
            element["ok"] = false;
            element["error"] = decoded[i].error();
            directory.push_back(std::move(element));
            continue;
        }
        const ZpkDisplaySprite& sprite = *decoded[i];
        element["ok"] = true;
        element["header"] = json_encode(sprite.header);
        element["pal"] = Json::array({uint64_t(blob.size()), uint64_t(sprite.palette.size())});
        blob.insert(blob.end(), sprite.palette.begin(), sprite.palette.end());
        std::vector<ZpkBlobFrame> frames;
        for (const auto& f : sprite.frames) {
            frames.push_back(ZpkBlobFrame{f.width, f.height, f.x, f.y, blob.size(), f.pixels.size()});
            blob.insert(blob.end(), f.pixels.begin(), f.pixels.end());
        }
        element["frames"] = blob_frames_json(frames);
        directory.push_back(std::move(element));
    }
    return frame_answer(directory, blob);
}

LightColour light_colour(int32_t permutation) {
    static constexpr float kColours[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 64, 255}};
    LightColour out;
    if (permutation < 0 || permutation > 95) return out;
    int c = permutation / 24, s = permutation % 24;
    out.rgb = {kColours[c][0], kColours[c][1], kColours[c][2]};
    out.brightness = (static_cast<float>(s) / -23.0f) * 0.95f + 1.0f;
    return out;
}

std::vector<RgbaFrame> render_rgba_with_light(const ZpkDisplaySprite& sprite, const LightColour& light, float light_factor) {
    const ZpkHeaderInfo& h = sprite.header;
    const uint16_t shadow_start = h.shadow_count > 256 ? 0 : static_cast<uint16_t>(256 - h.shadow_count);
    const uint16_t light_start = h.light_count > shadow_start ? 0 : static_cast<uint16_t>(shadow_start - h.light_count);
    const bool has_shadow = h.shadow_count != 0;
    const bool has_light = h.light_count != 0;

    // One RGBA colour per palette index, computed once for the sprite.
    std::array<std::array<uint8_t, 4>, 256> colours{};
    const uint8_t low_alpha = to_byte(light_factor * 192.0f);
    for (unsigned m = 0; m < 256; ++m) {
        auto& c = colours[m];
        if ((m == 0 && !h.no_compression) || (has_shadow && m >= shadow_start)) {
            c = {0, 0, 0, 0};
        } else if (has_light && m >= light_start && m < shadow_start) {
            for (int k = 0; k < 3; ++k) c[k] = to_byte(light.rgb[k] * light.brightness);
            c[3] = to_byte(static_cast<float>((m - light_start + 1) * 4 + 64) * light_factor);
        } else {
            const uint8_t* p = sprite.palette.data() + m * 4;  // blue, green, red, unused
            c = {p[2], p[1], p[0], 255};
            if (m <= 1 && has_light && light_factor < 1.0f) c[3] = low_alpha;
        }
    }

    std::vector<RgbaFrame> out;
    out.reserve(sprite.frames.size());
    for (const auto& f : sprite.frames) {
        RgbaFrame frame;
        frame.x = f.x;
        frame.y = f.y;
        if (f.width != 0 && f.height != 0) {
            frame.width = f.width;
            frame.height = f.height;
            frame.rgba.resize(f.pixels.size() * 4);
            uint8_t* dst = frame.rgba.data();
            for (uint8_t m : f.pixels) {
                std::copy_n(colours[m].data(), 4, dst);
                dst += 4;
            }
        }
        out.push_back(std::move(frame));
    }
    return out;
}

Bytes render_zpk_rgba_batch(const std::vector<ZpkRgbaRequest>& requests, const ZpkRgbaParams& params) {
    // glow_boost and light_gamma are part of the record but do not change the picture.
    const float light_factor = params.light_alpha_scale * params.bake_alpha;
    struct Rendered {
        ZpkHeaderInfo header;
        std::vector<RgbaFrame> frames;
    };
    auto rendered = ordered_parallel_map(requests.size(), [&](size_t i) -> Result<Rendered> {
        const ZpkRgbaRequest& r = requests[i];
        auto sprite = decode_zpk_frames(r.blo_path, r.entry_name, r.frame_indices);
        if (!sprite) return std::move(sprite).take_error();
        return Rendered{sprite->header, render_rgba_with_light(*sprite, light_colour(r.light_permutation), light_factor)};
    });
    Json directory = Json::array();
    Bytes blob;
    blob.reserve(kRgbaBlobReserve);
    for (size_t i = 0; i < rendered.size(); ++i) {
        Json element = Json::object();
        element["i"] = requests[i].index;
        if (!rendered[i]) {
            element["ok"] = false;
            element["error"] = rendered[i].error();
            directory.push_back(std::move(element));
            continue;
        }
        element["ok"] = true;
        element["header"] = json_encode(rendered[i]->header);
        std::vector<ZpkBlobFrame> frames;
        for (const auto& f : rendered[i]->frames) {
            frames.push_back(ZpkBlobFrame{f.width, f.height, f.x, f.y, blob.size(), f.rgba.size()});
            blob.insert(blob.end(), f.rgba.begin(), f.rgba.end());
        }
        element["frames"] = blob_frames_json(frames);
        directory.push_back(std::move(element));
    }
    return frame_answer(directory, blob);
}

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
        if (!offset.is_number_unsigned() || !size.is_number_unsigned()) return false;
        uint64_t o = offset.get<uint64_t>(), s = size.get<uint64_t>();
        return o <= out.blob.size() && s <= out.blob.size() - o;
    };
    for (const Json& element : *directory) {
        if (!element.is_object() || !element.contains("i") || !element.contains("ok") || !element["ok"].is_boolean())
            return make_error("render answer: malformed directory element");
        if (!element["ok"].get<bool>()) continue;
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
    out.directory = std::move(*directory);
    return out;
}

}  // namespace morvask::archive
