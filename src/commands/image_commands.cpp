/*
 * Links image commands to the image library: reads files, passes their bytes or pixels on, and
 * wraps the outcome as a data URL, a message or an error that names the failed step. Files that
 * are written here are encoded or decoded completely in memory first and then replaced atomically.
 * The blend commands touch no files: they take a pixel buffer by value, let the library change it
 * in place and hand the same buffer back.
 */
#include "commands/image_commands.h"

#include "base/base64.h"
#include "base/file_io.h"
#include "base/unicode.h"
#include "commands/lossy_utf8.h"
#include "image/image_format.h"
#include "image/png_codec.h"
#include "image/resample.h"
#include "platform/temp_dir.h"

namespace morvask::commands {

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
    // The length test comes first, as the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Hands the file's bytes back through `bytes` besides the decoded image, so a caller can still
// read the header without opening the file again. A failed read leaves `bytes` untouched.
Result<image::DecodedImage> open_named_image(const std::string& path, Bytes& bytes) {
    auto read = read_whole_file(path);
    if (!read) return std::move(read).take_error();
    bytes = std::move(*read);
    return image::decode_image_as_named(path, bytes);
}

}  // namespace

std::string image_mime_type(const std::string& path) {
    // Only the name counts, not the content: "A.JPEG" gives image/jpeg even if the file holds a
    // PNG.
    const std::string lower = unicode_lowercase(path);
    if (ends_with(lower, ".png")) return "image/png";
    if (ends_with(lower, ".jpg") || ends_with(lower, ".jpeg")) return "image/jpeg";
    if (ends_with(lower, ".bmp")) return "image/bmp";
    if (ends_with(lower, ".gif")) return "image/gif";
    // Any other ending, or none, is announced as PNG.
    return "image/png";
}

Result<ImageInfo> get_image_info(const std::string& path) {
    Bytes bytes;
    auto decoded = open_named_image(path, bytes);
    if (!decoded) return make_error("Failed to open image: " + decoded.error());
    // The name comes from a second read, as the decoded file may have changed meanwhile;
    // a failed second read names no format.
    auto again = read_whole_file(path);
    return ImageInfo{decoded->width, decoded->height, again ? image::sniff_image_format(*again) : "Unknown"};
}

Result<std::string> read_image_thumbnail(const std::string& path, uint32_t max_size) {
    Bytes bytes;
    auto decoded = open_named_image(path, bytes);
    if (!decoded) return make_error("Failed to load image: " + decoded.error());
    image::RgbaImage image = std::move(*decoded);
    const auto [width, height] = image::thumbnail_size(image.width, image.height, max_size);
    // An image that already has the thumbnail's size keeps its pixels unchanged.
    if (width != image.width || height != image.height) image = image::resize_box_average(image, width, height);
    auto header = image::read_image_header(bytes);
    // Decoding always yields RGBA, so the channel count of the source is taken from its header and
    // the thumbnail is reduced to it. If the header cannot be read, all four channels are kept.
    const int channels = header ? header->channels : 4;
    auto png = image::encode_png(image.width, image.height, channels, image::rgba_to_channels(image.rgba, channels));
    if (!png) return make_error("Failed to encode thumbnail: " + png.error());
    return "data:image/png;base64," + base64_encode(*png);
}

Result<std::string> read_image_as_data_url(const std::string& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return make_error("Failed to read file: " + bytes.error());
    return "data:" + image_mime_type(path) + ";base64," + base64_encode(*bytes);
}

Result<std::string> save_image_data(const Bytes& image_data, uint32_t width, uint32_t height,
                                    const std::string& output_path) {
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the size
    // test.
    const uint64_t pixels = uint64_t(width) * height;
    // Dividing the buffer size avoids a second product that could overflow. A 2 by 2 image needs
    // 16 bytes: with 15 the division gives 3, which is less than 4 pixels, so it is refused. Spare
    // bytes at the end are accepted.
    if (pixels > image_data.size() / 4) return make_error("Failed to create image buffer from data");
    auto encoded = image::encode_image_as_named(output_path, width, height, image_data);
    if (!encoded) return make_error("Failed to save PNG: " + encoded.error());
    if (auto written = write_file_atomically(output_path, *encoded); !written)
        return make_error("Failed to save PNG: " + written.error());
    return "Saved modified image to " + output_path;
}

Result<std::string> save_temp_png(const std::string& base64_data, const std::string& filename) {
    auto bytes = base64_decode(base64_data);
    if (!bytes) return make_error("Failed to decode base64: " + bytes.error());
    // Checked before the name is joined to the folder, so the file cannot land outside it.
    if (!platform::is_plain_file_name(filename))
        return make_error("Failed to write temp PNG: the file name must name a file in the temporary folder "
                          "(no path separator, \"..\" or NUL)");
    auto folder = platform::private_temp_dir();
    if (!folder) return make_error("Failed to write temp PNG: " + folder.error());
    const std::string path = *folder + "/" + filename;
    if (auto written = write_file_atomically(path, *bytes); !written)
        return make_error("Failed to write temp PNG: " + written.error());
    // The file is written under the path as it is; only the returned text goes through lossy_utf8.
    return lossy_utf8(path);
}

Result<std::string> convert_png_to_bmp(const std::string& input_path, const std::string& output_path,
                                       const image::ConversionOptions& options) {
    if (auto converted = image::convert_image_to_indexed_bmp(input_path, output_path, options); !converted)
        return std::move(converted).take_error();
    return "Successfully converted " + input_path + " to " + output_path;
}

// The parameter is this function's own copy, so the library can work in place. On an error the
// buffer is dropped and the caller gets only the message, never half-blended pixels.
Result<Bytes> apply_seamless_blend(Bytes image_data, uint32_t width, uint32_t height, uint32_t blend_width,
                                   float strength) {
    if (auto done = image::apply_seamless_blend(image_data, width, height, blend_width, strength); !done)
        return std::move(done).take_error();
    return image_data;
}

Result<Bytes> apply_brush_blend(Bytes image_data, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                                uint32_t radius, float strength) {
    if (auto done = image::apply_brush_blend(image_data, width, height, x, y, radius, strength); !done)
        return std::move(done).take_error();
    return image_data;
}

// All points are applied to one buffer in a single call, which spares passing the whole image back
// and forth for each point.
Result<Bytes> apply_brush_stroke_batch(Bytes image_data, uint32_t width, uint32_t height,
                                       const std::vector<image::StrokePoint>& strokes, uint32_t radius, float strength) {
    if (auto done = image::apply_brush_stroke_batch(image_data, width, height, strokes, radius, strength); !done)
        return std::move(done).take_error();
    return image_data;
}

}  // namespace morvask::commands
