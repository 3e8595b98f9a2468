// Image files from outside: format sniffing, header reading, decoding (by content and by
// extension), then the conversion, thumbnail and blend steps on small decoded images.
// Argument JSON for the converter's options goes through its decoder too.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json.h"
#include "image/image_converter.h"
#include "image/image_format.h"
#include "image/png_codec.h"
#include "image/resample.h"
#include "image/seamless_blend.h"

using namespace morvask;

// Feeds one input to the header readers, the image decoders and the JSON options decoder, then
// runs the pixel steps on the image decoded by content. Results are discarded, so a finding is a
// crash or a sanitizer report rather than a wrong picture. The input's last byte varies the
// settings of the later steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView bytes(data, size);
    (void)image::sniff_image_format(bytes);
    (void)image::read_image_header(bytes);
    for (const char* name : {"a.png", "a.jpg", "a.gif", "a.bmp", "a.tga", "a.hdr", "a.ppm"})
        (void)image::decode_image_as_named(name, bytes);

    auto parsed = parse_json_strict(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parsed) (void)try_json_decode<image::ConversionOptions>(*parsed);

    auto decoded = image::decode_image(bytes);
    // Widened before multiplying so that huge dimensions cannot wrap under the limit; exactly 4096
    // pixels still pass.
    if (!decoded || uint64_t(decoded->width) * decoded->height > 64 * 64) return 0;
    const uint8_t knob = size > 0 ? data[size - 1] : 0;
    image::ConversionOptions options;
    // The options share the bits of knob: 42 (32 + 8 + 2) gives 43 colours, transparency kept, a
    // buffer of 1 and a target size, with dithering, cleaning and seamless off.
    options.max_colors = 1 + knob;
    options.enable_dithering = knob & 1;
    options.preserve_transparency = knob & 2;
    options.clean_isolated_transparency = knob & 4;
    options.transparency_buffer = knob >> 5;
    // Shrinks the width but grows the height, so a 5x5 image becomes 3x8; the + 1 keeps a width of
    // 1 from turning into 0.
    options.target_width = (knob & 8) ? decoded->width / 2 + 1 : 0;
    options.target_height = (knob & 8) ? decoded->height + 3 : 0;
    options.preserve_seamless = knob & 16;
    (void)image::convert_rgba_to_indexed_bmp(*decoded, options);

    // The requested size runs from 0 to 19, so zero is tried too.
    const auto [tw, th] = image::thumbnail_size(decoded->width, decoded->height, knob % 20);
    (void)image::resize_box_average(*decoded, tw, th);
    Bytes pixels = decoded->rgba;
    (void)image::apply_seamless_blend(pixels, decoded->width, decoded->height, knob % 7, 0.7f);
    (void)image::apply_brush_blend(pixels, decoded->width, decoded->height, knob % 9, knob % 5, 1 + knob % 4, 1.3f);
    (void)image::apply_brush_stroke_batch(pixels, decoded->width, decoded->height, {{1, 2}, {knob, 0}}, 2, -0.4f);
    return 0;
}
