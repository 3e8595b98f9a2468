/*
 * Ties image formats to file names and leading bytes, and works out thumbnail sizes and channel
 * layouts. Decoding picks a format from the extension, then requires the sniffed content to agree
 * before the bytes reach the decoder. Encoding goes by the extension alone, with PNG handled by
 * its own encoder and the others by stb writers that append to a byte buffer. Thumbnail sizing
 * first finds a bounding box in float, then fits the image into it.
 */
#include "image/image_format.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/unicode.h"

namespace morvask::image {

namespace {

// The size test comes first so that memcmp never reads past a short file. Prefixes containing zero
// bytes must be passed with an explicit length, because a plain literal would end at its first
// zero.
bool starts_with(ByteView bytes, std::string_view prefix, size_t at = 0) {
    return bytes.size() >= at + prefix.size() && std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

// The formats the decoder reads, by extension, with the leading-bytes name their
// content must have ("" for TGA, which has no signature of its own).
struct NamedFormat {
    // Lower case, to match what path_extension returns.
    const char* extension;
    // Must be spelt exactly as sniff_image_format spells it, since the two are compared as text.
    const char* format;
    // Used only in the error message.
    const char* label;
};
constexpr NamedFormat kDecodable[] = {
    {"png", "Png", "PNG"},   {"jpg", "Jpeg", "JPEG"}, {"jpeg", "Jpeg", "JPEG"}, {"jpe", "Jpeg", "JPEG"},
    {"jfif", "Jpeg", "JPEG"}, {"gif", "Gif", "GIF"},   {"bmp", "Bmp", "BMP"},    {"hdr", "Hdr", "Radiance HDR"},
    {"pnm", "Pnm", "PNM"},   {"ppm", "Pnm", "PNM"},   {"pgm", "Pnm", "PNM"},    {"tga", "", "TGA"},
};

// The stb writers may call this many times for one image, so each call adds to the end of the
// buffer passed as context.
void append_to(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The negated test also sends NaN to 0. The float constant rounds to 2^32, so every value too
// large for the cast is caught before it; fractions are dropped.
uint32_t saturate_u32(float value) {
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0f) return std::numeric_limits<uint32_t>::max();
    return uint32_t(value);
}

}  // namespace

std::string sniff_image_format(ByteView b) {
    static const uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return "Png";
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "Jpeg";
    if (starts_with(b, "GIF89a") || starts_with(b, "GIF87a")) return "Gif";
    // RIFF is a container shared with other kinds of file, so the name at offset 8 has to match
    // too.
    if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return "WebP";
    // TIFF exists in both byte orders, each with its own mark. The explicit length of 4 keeps the
    // embedded zero byte.
    if (starts_with(b, std::string_view("MM\0\x2A", 4)) || starts_with(b, std::string_view("II\x2A\0", 4))) return "Tiff";
    if (starts_with(b, "DDS ")) return "Dds";
    if (starts_with(b, "BM")) return "Bmp";
    if (starts_with(b, std::string_view("\0\0\1\0", 4))) return "Ico";
    if (starts_with(b, "#?RADIANCE")) return "Hdr";
    // The file opens with a box length whose upper two bytes are zero here; the type and brand
    // follow at offset 4.
    if (starts_with(b, std::string_view("\0\0", 2)) && starts_with(b, "ftypavif", 4)) return "Avif";
    if (starts_with(b, "\x76\x2F\x31\x01")) return "OpenExr";
    if (starts_with(b, "qoif")) return "Qoi";
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return "Pnm";
    if (starts_with(b, "farbfeld")) return "Farbfeld";
    return "Unknown";
}

std::optional<std::string> path_extension(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A leading dot marks a hidden file, not an extension: ".png" has none, "a.tar.GZ" gives "gz",
    // and "name." gives an empty one.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return unicode_lowercase(name.substr(dot + 1));
}

Result<DecodedImage> decode_image_as_named(std::string_view path, ByteView bytes) {
    auto extension = path_extension(path);
    if (!extension) return make_error("the image format could not be determined from the file name");
    const NamedFormat* named = nullptr;
    for (const auto& candidate : kDecodable)
        if (*extension == candidate.extension) named = &candidate;
    if (!named) return make_error("the file extension \"" + *extension + "\" is not a supported image format");
    // The decoder receives only the bytes, not the name, so agreement between the two has to be
    // established here.
    const std::string sniffed = sniff_image_format(bytes);
    // TGA has no signature: anything that is not another known format may be one.
    const bool matches = *named->format ? sniffed == named->format : sniffed == "Unknown";
    if (!matches) return make_error(std::string("the file's content is not a ") + named->label + " image");
    return decode_image(bytes);
}

Result<Bytes> encode_image_as_named(std::string_view path, uint32_t width, uint32_t height, ByteView rgba) {
    auto extension = path_extension(path);
    if (!extension) return make_error("the image format could not be determined from the file name");
    // PNG leaves before the checks below, which guard the stb writers.
    if (*extension == "png") return encode_png_rgba(width, height, rgba);
    if (width == 0 || height == 0) return make_error("image has a zero width or height");
    // The stb writers take int sizes. Testing the sides first also keeps the 64-bit product from
    // overflowing, as two sides below 2^31 times 4 stay under 2^64. A buffer larger than needed is
    // accepted.
    if (width > uint32_t(std::numeric_limits<int>::max()) || height > uint32_t(std::numeric_limits<int>::max()) ||
        uint64_t(width) * height * 4 > rgba.size())
        return make_error("pixel buffer does not match the image size");
    Bytes out;
    int ok = 0;
    if (*extension == "bmp")
        ok = stbi_write_bmp_to_func(append_to, &out, int(width), int(height), 4, rgba.data());
    else if (*extension == "tga")
        ok = stbi_write_tga_to_func(append_to, &out, int(width), int(height), 4, rgba.data());
    else if (*extension == "jpg" || *extension == "jpeg")
        ok = stbi_write_jpg_to_func(append_to, &out, int(width), int(height), 4, rgba.data(), 90);
    else
        return make_error("the file extension \"" + *extension + "\" has no image encoder");
    if (!ok) return make_error("the image encoder failed");
    return out;
}

// The longer side becomes max_size and the other is scaled and truncated: 300x100 with a maximum
// of 100 gives 100x33.
std::pair<uint32_t, uint32_t> thumbnail_box(uint32_t width, uint32_t height, uint32_t max_size) {
    const float m = float(max_size);
    if (height < width) return {max_size, saturate_u32(float(height) * (m / float(width)))};
    return {saturate_u32(float(width) * (m / float(height))), max_size};
}

std::pair<uint32_t, uint32_t> thumbnail_size(uint32_t width, uint32_t height, uint32_t max_size) {
    if (!(max_size < width || max_size < height)) return {width, height};
    const auto [box_width, box_height] = thumbnail_box(width, height, max_size);
    // Truncation can make the box slightly narrower than the image's shape, so the smaller ratio
    // rules. For 300x100 in a 100x33 box that is 0.33, and the result is 99x33, not 100x33.
    const double ratio = std::min(double(box_width) / double(width), double(box_height) / double(height));
    auto side = [&](uint32_t original) {
        const double scaled = std::round(double(original) * ratio);
        // The clamp keeps a very thin image at 1 pixel or more and stops rounding from exceeding
        // the original side.
        return uint32_t(std::clamp(scaled, 1.0, double(original)));
    };
    return {side(width), side(height)};
}

// Channels must be 1 to 4. Four copies the input whole; the other counts drop trailing bytes that
// do not form a full pixel.
Bytes rgba_to_channels(ByteView rgba, int channels) {
    if (channels == 4) return Bytes(rgba.begin(), rgba.end());
    const size_t count = rgba.size() / 4;
    Bytes out(count * size_t(channels));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &rgba[i * 4];
        uint8_t* q = &out[i * size_t(channels)];
        switch (channels) {
            // Grey is the red byte taken as it stands, with no weighting of the three colours, so
            // it suits pixels whose channels are equal.
            case 1: q[0] = p[0]; break;
            case 2: q[0] = p[0]; q[1] = p[3]; break;
            default: q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; break;
        }
    }
    return out;
}

}  // namespace morvask::image
