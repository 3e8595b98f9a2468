// Image commands: information, thumbnails and data URLs, saving edited buffers and
// temporary PNGs, the palette converter and the blend tools.

#include "app/command_table.h"
#include "base/path_text.h"
#include "commands/image_commands.h"

namespace morvask::app {

// Pixel buffers travel as plain byte vectors with the width and height as separate arguments.
// Nothing here checks that the three agree, so that check belongs to the functions in commands.
void add_image_commands(shell::CommandTable& table) {
    using std::string;
    using Pixels = std::vector<uint8_t>;
    // The options arrive as one structured argument, so a new conversion setting is added to
    // image::ConversionOptions and its decoding, not to this argument list.
    table.add(shell::sync_command(
        "convert_png_to_bmp",
        [](const string& input, const string& output, const image::ConversionOptions& options) {
            return commands::convert_png_to_bmp(input, output, options);
        },
        shell::arg<PathText>("inputPath"), shell::arg<PathText>("outputPath"), shell::arg<image::ConversionOptions>("options")));
    table.add(shell::sync_command(
        "get_image_info", [](const string& path) { return commands::get_image_info(path); }, shell::arg<PathText>("path")));
    table.add(shell::sync_command(
        "read_image_as_data_url", [](const string& path) { return commands::read_image_as_data_url(path); },
        shell::arg<PathText>("path")));
    table.add(shell::sync_command(
        "read_image_thumbnail",
        [](const string& path, uint32_t max_size) { return commands::read_image_thumbnail(path, max_size); },
        shell::arg<PathText>("path"), shell::arg<uint32_t>("maxSize")));
    // Saving only reads the pixels, so the handler borrows them by const reference; the blend
    // commands below take theirs by value.
    table.add(shell::sync_command(
        "save_image_data",
        [](const Pixels& data, uint32_t width, uint32_t height, const string& output) {
            return commands::save_image_data(data, width, height, output);
        },
        shell::arg<Pixels>("imageData"), shell::arg<uint32_t>("width"), shell::arg<uint32_t>("height"),
        shell::arg<PathText>("outputPath")));
    // The file name is decoded as a plain string, not as PathText, and is passed on unchanged
    // together with the Base64 text.
    table.add(shell::sync_command(
        "save_temp_png",
        [](const string& data, const string& filename) { return commands::save_temp_png(data, filename); },
        shell::arg<string>("base64Data"), shell::arg<string>("filename")));
    // The buffer is taken by value so that it can be moved into the blend function, which saves a
    // second copy of what may be a large image.
    table.add(shell::sync_command(
        "apply_seamless_blend",
        [](Pixels data, uint32_t width, uint32_t height, uint32_t blend_width, float strength) {
            return commands::apply_seamless_blend(std::move(data), width, height, blend_width, strength);
        },
        shell::arg<Pixels>("imageData"), shell::arg<uint32_t>("width"), shell::arg<uint32_t>("height"),
        shell::arg<uint32_t>("blendWidth"), shell::arg<float>("strength")));
    // The position and the radius are unsigned, so a brush placed left of or above the image
    // cannot be expressed. Three neighbouring arguments share one type, and swapping x, y or
    // radius would still compile, so the descriptors must follow the handler's order.
    table.add(shell::sync_command(
        "apply_brush_blend",
        [](Pixels data, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t radius, float strength) {
            return commands::apply_brush_blend(std::move(data), width, height, x, y, radius, strength);
        },
        shell::arg<Pixels>("imageData"), shell::arg<uint32_t>("width"), shell::arg<uint32_t>("height"),
        shell::arg<uint32_t>("x"), shell::arg<uint32_t>("y"), shell::arg<uint32_t>("radius"),
        shell::arg<float>("strength")));
    // One call carries a whole list of points, and one radius and strength apply to the entire
    // list. Fifty points sent through apply_brush_blend would need fifty calls, each with the full
    // pixel buffer; here the buffer is sent once.
    table.add(shell::sync_command(
        "apply_brush_stroke_batch",
        [](Pixels data, uint32_t width, uint32_t height, const std::vector<image::StrokePoint>& strokes,
           uint32_t radius, float strength) {
            return commands::apply_brush_stroke_batch(std::move(data), width, height, strokes, radius, strength);
        },
        shell::arg<Pixels>("imageData"), shell::arg<uint32_t>("width"), shell::arg<uint32_t>("height"),
        shell::arg<std::vector<image::StrokePoint>>("strokes"), shell::arg<uint32_t>("radius"),
        shell::arg<float>("strength")));
}

}  // namespace morvask::app
