/*
 * Converts RGBA pixels to an 8-bit palette BMP, and carries the conversion options to and from
 * JSON. The file-to-file function wraps the in-memory one, adding reading, decoding and saving
 * around it. Both check the options first, so a bad setting is reported before any costly work.
 * Conversion failures travel back as Result errors, while the JSON half throws JsonDecodeError.
 */
#include "image/image_converter.h"

#include <string_view>

#include "base/file_io.h"
#include "image/png_codec.h"

namespace morvask::image {

Result<void> check_conversion_options(const ConversionOptions& options) {
    // Zero colours passes only when neither option is set; the palette is then empty and every
    // pixel gets index 0. Transparency needs slot 0 for its key colour, so it cannot do without an
    // entry.
    const bool needs_entry = options.preserve_transparency || options.enable_dithering;
    if (options.max_colors > kMaxPaletteColors || (options.max_colors == 0 && needs_entry))
        return make_error("Failed to build palette: max_colors must be between 1 and 256, got " +
                          std::to_string(options.max_colors));
    // A target with one side of 0 means no resizing, so the pixel limit applies only when both
    // sides are set.
    if (options.target_width != 0 && options.target_height != 0 &&
        !image_size_allowed(options.target_width, options.target_height))
        return make_error("Failed to resize image: target size " + std::to_string(options.target_width) + "x" +
                          std::to_string(options.target_height) + " exceeds the limit of " +
                          std::to_string(kMaxImagePixels) + " pixels");
    return {};
}

RgbaImage resize_for_conversion(RgbaImage image, const ConversionOptions& options) {
    const uint32_t tw = options.target_width, th = options.target_height;
    if (tw == 0 || th == 0 || (tw == image.width && th == image.height)) return image;
    // One shrinking axis decides the filter for both: 100x100 to 50x200 counts as shrinking even
    // though the height grows.
    const bool shrinks = tw < image.width || th < image.height;
    if (options.preserve_seamless && shrinks) return resample_wrapped_tent(image, tw, th);
    if (shrinks) return resize_lanczos3(image, tw, th);
    return resize_nearest(image, tw, th);
}

Bytes write_indexed_bmp(ByteView indices, const Palette& palette, uint32_t width, uint32_t height) {
    using namespace bmp_layout;
    // Rounds up to a multiple of 4: width 5 gives a stride of 8, and width 8 stays 8.
    const uint32_t stride = (width + 3) & ~uint32_t(3);
    const uint32_t image_size = stride * height;
    ByteWriter out;
    out.reserve(size_t(kPixelDataOffset) + size_t(stride) * height);
    out.append(std::string_view("BM"));
    // The file size covers headers, colour table and padded rows: a 5x2 image has 2 rows of 8
    // bytes, so 1078 + 16 = 1094.
    out.u32_le(kPixelDataOffset + image_size);
    out.u32_le(0);
    out.u32_le(kPixelDataOffset);
    out.u32_le(kInfoHeaderSize);
    out.i32_le(int32_t(width));
    // A positive height declares bottom-up rows, which the row loop below must match.
    out.i32_le(int32_t(height));
    out.u16_le(1);
    out.u16_le(kBitsPerPixel);
    // Compression 0 means plain, unpacked pixels; the two zeros after the image size leave the
    // resolution unspecified.
    out.u32_le(0);
    out.u32_le(image_size);
    out.i32_le(0);
    out.i32_le(0);
    // The full table is declared and written even for a short palette, because the pixel offset of
    // 1078 counts all 256 entries.
    out.u32_le(kColourTableEntries);
    out.u32_le(0);
    for (uint32_t k = 0; k < kColourTableEntries; ++k) {
        const Rgb c = k < palette.size() ? palette[k] : Rgb{};
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        out.u8(0);
    }
    // The buffer is reused for every row; only its first width bytes are overwritten, so the
    // padding stays zero.
    Bytes row(stride, 0);
    // The test runs before the decrement takes effect, so the unsigned y ends cleanly: height 3
    // visits 2, 1, 0.
    for (uint32_t y = height; y-- > 0;) {
        const size_t start = size_t(y) * width;
        // Pixels beyond the end of indices are written as 0 instead of being read out of range.
        for (uint32_t x = 0; x < width; ++x) row[x] = start + x < indices.size() ? indices[start + x] : 0;
        out.append(row);
    }
    return out.take();
}

Result<Bytes> convert_rgba_to_indexed_bmp(RgbaImage image, const ConversionOptions& options) {
    if (auto checked = check_conversion_options(options); !checked) return std::move(checked).take_error();
    image = resize_for_conversion(std::move(image), options);
    // The palette is built after resizing, since smoothing filters create blended colours that the
    // source image did not contain.
    const Palette palette = build_median_cut_palette(image.rgba, options.max_colors, options.preserve_transparency);
    Bytes indices = options.enable_dithering
                        ? map_to_palette_dithered(image.rgba, image.width, image.height, palette, options.preserve_transparency)
                        : map_to_palette(image.rgba, image.width, image.height, palette, options.preserve_transparency);
    // This step sees only indices and treats 0 as transparent. A 0 becomes 1 when more than half
    // of its neighbours within the buffer radius are non-zero: with radius 1, an interior pixel
    // needs at least 5 of 8. A radius of 0 changes nothing.
    if (options.clean_isolated_transparency)
        indices = clean_isolated_transparency(indices, image.width, image.height, options.transparency_buffer);
    return write_indexed_bmp(indices, palette, image.width, image.height);
}

Result<void> convert_image_to_indexed_bmp(const std::string& input_path, const std::string& output_path,
                                          const ConversionOptions& options) {
    // Checked here as well as in the in-memory conversion, so that bad options fail before the
    // input file is opened.
    if (auto checked = check_conversion_options(options); !checked) return std::move(checked).take_error();
    auto bytes = read_whole_file(input_path);
    if (!bytes) return make_error("Failed to read image: " + bytes.error());
    auto decoded = decode_image(*bytes);
    if (!decoded) return make_error("Failed to open image: " + decoded.error());
    auto bmp = convert_rgba_to_indexed_bmp(std::move(*decoded), options);
    if (!bmp) return std::move(bmp).take_error();
    if (auto written = write_file_atomically(output_path, *bmp); !written)
        return make_error("Failed to save BMP: " + written.error());
    return {};
}

}  // namespace morvask::image

namespace morvask {

namespace {

constexpr const char* kRecordName = "struct ConversionOptions";

// Rethrows a decoding error with the field's name added, since the inner decoder sees only the
// bare value and cannot say where it came from.
template <class T>
T decode_option(const Json& value, const char* key) {
    try {
        return json_decode<T>(value);
    } catch (const JsonDecodeError& e) {
        throw JsonDecodeError(std::string(e.what()) + " for field `" + key + "` of " + kRecordName);
    }
}

// T is deduced from the member, so the struct's own field type decides which JSON values are
// accepted. An absent key and an unsuitable value give different messages.
template <class T>
void take_required(const Json& object, const char* key, T& member) {
    auto it = object.find(key);
    if (it == object.end()) throw JsonDecodeError(std::string("missing field `") + key + "`");
    member = decode_option<T>(*it, key);
}

}  // namespace

// Fields are taken in a fixed order, so the first bad one is the one reported. Unknown object keys
// are ignored, whereas an array must have an exact length because position alone identifies its
// values.
image::ConversionOptions JsonCodec<image::ConversionOptions>::decode(const Json& value) {
    image::ConversionOptions o;
    if (value.is_object()) {
        take_required(value, "max_colors", o.max_colors);
        take_required(value, "enable_dithering", o.enable_dithering);
        take_required(value, "preserve_transparency", o.preserve_transparency);
        take_required(value, "clean_isolated_transparency", o.clean_isolated_transparency);
        take_required(value, "transparency_buffer", o.transparency_buffer);
        take_required(value, "target_width", o.target_width);
        take_required(value, "target_height", o.target_height);
        // Only an absent key takes the default; null is refused like any non-boolean.
        if (auto it = value.find("preserve_seamless"); it != value.end())
            o.preserve_seamless = decode_option<bool>(*it, "preserve_seamless");
        return o;
    }
    if (value.is_array()) {
        // The length is settled before any element is indexed. With seven values preserve_seamless
        // keeps its default of false.
        if (value.size() != 7 && value.size() != 8)
            throw JsonDecodeError("invalid length " + std::to_string(value.size()) + ", expected " + kRecordName +
                                  " with 8 elements");
        o.max_colors = decode_option<uint32_t>(value[0], "max_colors");
        o.enable_dithering = decode_option<bool>(value[1], "enable_dithering");
        o.preserve_transparency = decode_option<bool>(value[2], "preserve_transparency");
        o.clean_isolated_transparency = decode_option<bool>(value[3], "clean_isolated_transparency");
        o.transparency_buffer = decode_option<uint32_t>(value[4], "transparency_buffer");
        o.target_width = decode_option<uint32_t>(value[5], "target_width");
        o.target_height = decode_option<uint32_t>(value[6], "target_height");
        if (value.size() == 8) o.preserve_seamless = decode_option<bool>(value[7], "preserve_seamless");
        return o;
    }
    throw JsonDecodeError("invalid type: " + describe_json(value) + ", expected " + kRecordName);
}

// Writes all eight keys, including the one that decode lets be absent, so the result always takes
// decode's object branch. Keys must match the names used there.
Json JsonCodec<image::ConversionOptions>::encode(const image::ConversionOptions& o) {
    Json out = Json::object();
    out["max_colors"] = o.max_colors;
    out["enable_dithering"] = o.enable_dithering;
    out["preserve_transparency"] = o.preserve_transparency;
    out["clean_isolated_transparency"] = o.clean_isolated_transparency;
    out["transparency_buffer"] = o.transparency_buffer;
    out["target_width"] = o.target_width;
    out["target_height"] = o.target_height;
    out["preserve_seamless"] = o.preserve_seamless;
    return out;
}

}  // namespace morvask
