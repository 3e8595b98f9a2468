#pragma once
// Image command bodies: image information, thumbnails and data URLs for display, saving
// edited RGBA buffers and temporary PNGs, the palette converter and the blend tools.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"
#include "image/image_converter.h"
#include "image/seamless_blend.h"

namespace morvask::commands {

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    std::string format;

    static constexpr auto json_fields = std::tuple{field("width", &ImageInfo::width), field("height", &ImageInfo::height),
                                                   field("format", &ImageInfo::format)};
    bool operator==(const ImageInfo&) const = default;
};

// MIME type of a data URL by the end of the lower-cased path; "image/png" when unknown.
std::string image_mime_type(const std::string& path);

Result<ImageInfo> get_image_info(const std::string& path);
Result<std::string> read_image_thumbnail(const std::string& path, uint32_t max_size);
Result<std::string> read_image_as_data_url(const std::string& path);
Result<std::string> save_image_data(const Bytes& image_data, uint32_t width, uint32_t height,
                                    const std::string& output_path);
// Writes into the process's private temporary folder; `filename` must name a file
// directly inside it.
Result<std::string> save_temp_png(const std::string& base64_data, const std::string& filename);
Result<std::string> convert_png_to_bmp(const std::string& input_path, const std::string& output_path,
                                       const image::ConversionOptions& options);

Result<Bytes> apply_seamless_blend(Bytes image_data, uint32_t width, uint32_t height, uint32_t blend_width,
                                   float strength);
Result<Bytes> apply_brush_blend(Bytes image_data, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                                uint32_t radius, float strength);
Result<Bytes> apply_brush_stroke_batch(Bytes image_data, uint32_t width, uint32_t height,
                                       const std::vector<image::StrokePoint>& strokes, uint32_t radius, float strength);

}  // namespace morvask::commands
