// Image commands through the command table: answers, error texts and argument decoding.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/command_table.h"
#include "base/base64.h"
#include "commands/image_commands.h"
#include "image/png_codec.h"
#include "shell/dispatcher.h"
#include "../support/command_call.h"

using namespace morvask;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Callback for the stb writers: context is the Bytes to fill. Data may arrive in several pieces,
// so each piece goes at the end and earlier ones are kept.
void append_to(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Repeatable test pixels, alpha included. Each byte depends on its index alone, cut to 8 bits:
// index 37 gives 259 + 2 = 261, stored as 5. A test can build the same buffer again and compare it
// with what a codec returns.
Bytes rgba_pattern(uint32_t w, uint32_t h) {
    Bytes rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + i / 13);
    return rgba;
}

// Gives each test its own temporary folder and runs commands by name with JSON arguments, so a
// test covers the argument decoding and the answer text as well as the image work.
class ImageCommands : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-image-commands-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string itself, so root_ may be set only after
        // this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string path(const std::string& name) const { return (root_ / name).string(); }
    std::string file(const std::string& name, const Bytes& bytes) const {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before a command opens the returned path.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path(name);
    }
    // Gives an empty buffer when the file cannot be opened, so comparing with expected bytes also
    // catches a file that was never written.
    static Bytes content(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::string png_file(const std::string& name, uint32_t w, uint32_t h) const {
        auto png = image::encode_png_rgba(w, h, rgba_pattern(w, h));
        EXPECT_TRUE(png);
        return file(name, *png);
    }

    // Builds a new table for every call, so nothing registered or held in a table carries over
    // from one call to the next.
    shell::Answer call(const std::string& name, const Json& args) {
        shell::CommandTable table;
        app::add_image_commands(table);
        return morvask::testing::call_command(table, name, args);
    }
    // The answer's value: the JSON on success, the error text on failure.
    static Json value(const shell::Answer& answer) { return Json::parse(answer.json); }
    // A refused argument and a failure inside the command both count as not ok; tests tell them
    // apart by the error text.
    static bool ok(const shell::Answer& answer) { return answer.kind == shell::AnswerKind::json; }

    // The PNG inside a "data:image/png;base64," answer.
    static image::DecodedImage thumbnail_of(const shell::Answer& answer, int* channels = nullptr) {
        std::string url = value(answer).get<std::string>();
        const std::string prefix = "data:image/png;base64,";
        // rfind with position 0 can match only at the start, which makes this a prefix check.
        EXPECT_EQ(url.rfind(prefix, 0), 0u);
        auto png = base64_decode(url.substr(prefix.size()));
        EXPECT_TRUE(png);
        // The decoded pixels are read as RGBA whatever the PNG stored, so the stored channel count
        // has to come from the header.
        if (channels) *channels = image::read_image_header(*png)->channels;
        auto decoded = image::decode_image(*png);
        EXPECT_TRUE(decoded);
        return *decoded;
    }

    fs::path root_;
};

// The extension and the content must agree for PNG and JPEG. A real TGA is still measured but is
// named Unknown.
TEST_F(ImageCommands, GetImageInfoDecodesByExtensionAndNamesTheContent) {
    png_file("shot.png", 7, 5);
    Bytes rgba = rgba_pattern(6, 4);
    Bytes jpeg, tga;
    stbi_write_jpg_to_func(append_to, &jpeg, 6, 4, 4, rgba.data(), 90);
    stbi_write_tga_to_func(append_to, &tga, 6, 4, 4, rgba.data());
    file("photo.jpeg", jpeg);
    file("sprite.tga", tga);
    // These compare the raw JSON text, so key order and spacing are part of the expected answer.
    EXPECT_EQ(call("get_image_info", {{"path", path("shot.png")}}).json, R"({"width":7,"height":5,"format":"Png"})");
    EXPECT_EQ(call("get_image_info", {{"path", path("photo.jpeg")}}).json, R"({"width":6,"height":4,"format":"Jpeg"})");
    EXPECT_EQ(call("get_image_info", {{"path", path("sprite.tga")}}).json, R"({"width":6,"height":4,"format":"Unknown"})");
    // /dev/zero never reaches an end. Both commands must refuse it by file type, since reading it
    // whole would not finish.
    for (const char* command : {"get_image_info", "read_image_as_data_url"})
        EXPECT_THAT(call(command, {{"path", "/dev/zero"}}).json, HasSubstr("not a regular file")) << command;

    // Valid images under a wrong or absent extension: PNG bytes named .jpg, JPEG bytes named .png,
    // and a PNG with no extension. They fail with the same prefix as a missing file.
    fs::copy_file(path("shot.png"), path("shot.jpg"));
    fs::copy_file(path("photo.jpeg"), path("photo.png"));
    fs::copy_file(path("shot.png"), path("noextension"));
    for (const char* name : {"shot.jpg", "photo.png", "noextension", "missing.png"}) {
        shell::Answer answer = call("get_image_info", {{"path", path(name)}});
        EXPECT_FALSE(ok(answer)) << name;
        EXPECT_THAT(value(answer).get<std::string>(), StartsWith("Failed to open image: ")) << name;
    }
    // For a missing file the whole text is fixed, including the system error number.
    EXPECT_EQ(value(call("get_image_info", {{"path", path("missing.png")}})),
              "Failed to open image: No such file or directory (os error 2)");
}

// maxSize bounds the longer side, keeps the proportions and never enlarges these images.
TEST_F(ImageCommands, ThumbnailSizesAndColourType) {
    png_file("wide.png", 1000, 333);
    png_file("small.png", 100, 50);
    png_file("square.png", 500, 500);
    struct Case { const char* name; uint32_t max; uint32_t w, h; };
    // The wide case shows the rounding: 333 * 300 / 1000 is 99.9, cut to 99, and 1000 * 99 / 333
    // is 297.3, cut to 297, so the width ends below the limit of 300. The 100 x 50 image already
    // fits in 300 and keeps its size.
    const Case cases[] = {{"wide.png", 300, 297, 99}, {"small.png", 300, 100, 50}, {"square.png", 128, 128, 128}};
    for (const auto& c : cases) {
        auto thumb = thumbnail_of(call("read_image_thumbnail", {{"path", path(c.name)}, {"maxSize", c.max}}));
        EXPECT_EQ(thumb.width, c.w) << c.name;
        EXPECT_EQ(thumb.height, c.h) << c.name;
    }
    // A grey image stays grey, a JPEG becomes an RGB PNG.
    Bytes grey(40 * 20, 99);
    // One channel, 800 bytes of value 99. Scaling a flat image must leave that value alone, so the
    // first thumbnail byte can be checked exactly.
    auto grey_png = image::encode_png(40, 20, 1, grey);
    file("grey.png", *grey_png);
    int channels = 0;
    auto thumb = thumbnail_of(call("read_image_thumbnail", {{"path", path("grey.png")}, {"maxSize", 10}}), &channels);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(thumb.width, 10u);
    EXPECT_EQ(thumb.rgba[0], 99);

    shell::Answer missing = call("read_image_thumbnail", {{"path", path("none.png")}, {"maxSize", 10}});
    EXPECT_EQ(value(missing), "Failed to load image: No such file or directory (os error 2)");
    // PNG bytes under a .gif name: the thumbnail command also goes by the extension and fails to
    // load them.
    fs::copy_file(path("small.png"), path("small.gif"));
    EXPECT_THAT(value(call("read_image_thumbnail", {{"path", path("small.gif")}, {"maxSize", 10}})).get<std::string>(),
                StartsWith("Failed to load image: "));
    // A negative maxSize must be refused, not wrapped round to a huge unsigned limit.
    EXPECT_FALSE(ok(call("read_image_thumbnail", {{"path", path("small.png")}, {"maxSize", -1}})));
}

// The bytes are encoded as they are, without being decoded as an image, so one to three letters
// are enough. They also cover the base64 padding: one byte ends in ==, two in =, three in none.
TEST_F(ImageCommands, DataUrlsTakeTheMimeTypeFromTheName) {
    file("ICON.GIF", {'A'});
    file("notes.txt", {'A', 'B'});
    file("a.JPEG", {'A', 'B', 'C'});
    file("empty.bmp", {});
    EXPECT_EQ(value(call("read_image_as_data_url", {{"path", path("ICON.GIF")}})), "data:image/gif;base64,QQ==");
    EXPECT_EQ(value(call("read_image_as_data_url", {{"path", path("notes.txt")}})), "data:image/png;base64,QUI=");
    EXPECT_EQ(value(call("read_image_as_data_url", {{"path", path("a.JPEG")}})), "data:image/jpeg;base64,QUJD");
    // An empty file is no error; the URL simply ends after the comma.
    EXPECT_EQ(value(call("read_image_as_data_url", {{"path", path("empty.bmp")}})), "data:image/bmp;base64,");
    EXPECT_EQ(value(call("read_image_as_data_url", {{"path", path("gone.png")}})),
              "Failed to read file: No such file or directory (os error 2)");
    // Case does not matter and the last extension decides: x.gif.txt counts as txt. Names without
    // a known extension, .webp among them, fall back to image/png.
    const struct { const char* path; const char* mime; } mimes[] = {
        {"/a/b.png", "image/png"}, {"/a/B.Jpg", "image/jpeg"}, {"/a/b.jpeg", "image/jpeg"}, {"/a/b.bmp", "image/bmp"},
        {"/a/b.gif", "image/gif"}, {"/a/b.webp", "image/png"}, {"/a/png", "image/png"}, {"/a/x.gif.txt", "image/png"},
    };
    for (const auto& m : mimes) EXPECT_EQ(commands::image_mime_type(m.path), m.mime) << m.path;
}

// Needs at least width * height * 4 values, here 24. PNG is lossless, so the file must decode to
// exactly the bytes sent.
TEST_F(ImageCommands, SaveImageDataEncodesByExtension) {
    Bytes rgba = rgba_pattern(3, 2);
    Json pixels = Json::array();
    for (uint8_t b : rgba) pixels.push_back(b);
    pixels.push_back(7);  // extra bytes are ignored
    shell::Answer saved = call("save_image_data", {{"imageData", pixels}, {"width", 3}, {"height", 2}, {"outputPath", path("out.png")}});
    ASSERT_TRUE(ok(saved)) << saved.json;
    EXPECT_EQ(value(saved), "Saved modified image to " + path("out.png"));
    auto decoded = image::decode_image(content(path("out.png")));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rgba, rgba);

    Json short_pixels = Json::array();
    // 23 values, one fewer than a 3 x 2 image needs.
    for (int i = 0; i < 3 * 2 * 4 - 1; ++i) short_pixels.push_back(1);
    EXPECT_EQ(value(call("save_image_data", {{"imageData", short_pixels}, {"width", 3}, {"height", 2}, {"outputPath", path("s.png")}})),
              "Failed to create image buffer from data");
    // The size check must not overflow. In 32 bits, 4294967295 * 4294967295 wraps to 1, and times
    // 4 gives 4 bytes, which 23 values would satisfy.
    EXPECT_EQ(value(call("save_image_data", {{"imageData", short_pixels}, {"width", 4294967295u}, {"height", 4294967295u}, {"outputPath", path("s.png")}})),
              "Failed to create image buffer from data");
    // An extension with no encoder fails, and the text says PNG whatever the extension was.
    EXPECT_THAT(value(call("save_image_data", {{"imageData", pixels}, {"width", 3}, {"height", 2}, {"outputPath", path("out.xyz")}})).get<std::string>(),
                StartsWith("Failed to save PNG: "));
    // The missing folder is not created; the system error is passed on.
    EXPECT_THAT(value(call("save_image_data", {{"imageData", pixels}, {"width", 3}, {"height", 2}, {"outputPath", path("no/out.png")}})).get<std::string>(),
                StartsWith("Failed to save PNG: No such file or directory"));
    // Neither call with too few values may leave an output file behind.
    EXPECT_FALSE(fs::exists(path("s.png")));
    // Elements outside 0..255 refuse the call before the body runs.
    Json bad = pixels;
    // 256 is the first value that does not fit a byte. The error must name the argument, which
    // shows that decoding refused it.
    bad[0] = 256;
    EXPECT_THAT(value(call("save_image_data", {{"imageData", bad}, {"width", 3}, {"height", 2}, {"outputPath", path("b.png")}})).get<std::string>(),
                HasSubstr("imageData"));
}

// The caller chooses a plain file name, never a location.
TEST_F(ImageCommands, SaveTempPngWritesIntoThePrivateFolderOnly) {
    shell::Answer saved = call("save_temp_png", {{"base64Data", "iVBORw0KGgo="}, {"filename", "shot.png"}});
    ASSERT_TRUE(ok(saved)) << saved.json;
    std::string written = value(saved).get<std::string>();
    EXPECT_EQ(fs::path(written).filename(), "shot.png");
    EXPECT_THAT(fs::path(written).parent_path().filename().string(), StartsWith("morvask-zpk-studio-"));
    // The text decodes to the eight signature bytes of a PNG and no image follows, so the command
    // stores what it gets without checking that it is a full picture.
    EXPECT_EQ(content(written), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    // This folder lies outside root_, so TearDown would not remove it.
    fs::remove_all(fs::path(written).parent_path());  // made again on the next call

    // The same text without its final = is refused: padding is required.
    EXPECT_THAT(value(call("save_temp_png", {{"base64Data", "iVBORw0KGgo"}, {"filename", "x.png"}})).get<std::string>(),
                StartsWith("Failed to decode base64: "));
    // Separators, dot names, the empty name and a backslash are refused. The last entry passes its
    // length of 7 because a plain C string would end at the zero byte and test only "a".
    for (const std::string& name : std::vector<std::string>{"../x.png", "a/b.png", "/etc/x.png", "..", ".", "", "a\\b.png", std::string("a\0b.png", 7)}) {
        shell::Answer refused = call("save_temp_png", {{"base64Data", "QQ=="}, {"filename", name}});
        EXPECT_FALSE(ok(refused)) << name;
        EXPECT_THAT(value(refused).get<std::string>(), StartsWith("Failed to write temp PNG: ")) << name;
    }
}

// Options may be an object with named fields or an array that gives them by position.
TEST_F(ImageCommands, ConvertPngToBmpAcceptsBothOptionForms) {
    png_file("in.png", 6, 4);
    Json options = {{"max_colors", 16}, {"enable_dithering", false}, {"preserve_transparency", true},
                    {"clean_isolated_transparency", false}, {"transparency_buffer", 0}, {"target_width", 0},
                    {"target_height", 0}};
    shell::Answer done = call("convert_png_to_bmp", {{"inputPath", path("in.png")}, {"outputPath", path("out.bmp")}, {"options", options}});
    ASSERT_TRUE(ok(done)) << done.json;
    EXPECT_EQ(value(done), "Successfully converted " + path("in.png") + " to " + path("out.bmp"));
    // BMP rows are padded to a multiple of four bytes, so 6 pixels take 8. Four rows add 32 to the
    // fixed 1078. Target sizes of 0 keep the input's 6 x 4.
    EXPECT_EQ(content(path("out.bmp")).size(), 1078u + 8 * 4);

    // The sixth and seventh entries are the target width and height, so the result is 3 x 2: rows
    // padded to 4 bytes, two of them. The leading 1078 is the same for 8 colours as for 16. The
    // eighth entry has no counterpart in the object above, which is accepted without it.
    Json as_array = Json::array({8, true, false, false, 0, 3, 2, true});
    done = call("convert_png_to_bmp", {{"inputPath", path("in.png")}, {"outputPath", path("small.bmp")}, {"options", as_array}});
    ASSERT_TRUE(ok(done)) << done.json;
    EXPECT_EQ(content(path("small.bmp")).size(), 1078u + 4 * 2);

    Json lacking = options;
    // A required field left out of the object is refused by name, and no output file appears.
    lacking.erase("max_colors");
    shell::Answer refused = call("convert_png_to_bmp", {{"inputPath", path("in.png")}, {"outputPath", path("x.bmp")}, {"options", lacking}});
    EXPECT_FALSE(ok(refused));
    EXPECT_THAT(value(refused).get<std::string>(), HasSubstr("missing field `max_colors`"));
    EXPECT_FALSE(fs::exists(path("x.bmp")));

    shell::Answer unreadable = call("convert_png_to_bmp", {{"inputPath", path("none.png")}, {"outputPath", path("x.bmp")}, {"options", options}});
    EXPECT_EQ(value(unreadable), "Failed to read image: No such file or directory (os error 2)");
}

// The blend commands return a buffer as long as the one sent, so surplus values come back too.
TEST_F(ImageCommands, BlendCommandsAnswerTheWholeBuffer) {
    Json pixels = Json::array();
    // Neighbouring pixels differ strongly, so blending has something to change. With the extra 5
    // the buffer holds 1025 values, one more than 16 x 16 needs.
    for (int i = 0; i < 16 * 16 * 4; ++i) pixels.push_back((i * 37) % 256);
    pixels.push_back(5);
    Json base = {{"imageData", pixels}, {"width", 16}, {"height", 16}};

    Json seamless = base;
    seamless["blendWidth"] = 4;
    seamless["strength"] = 0.75;
    shell::Answer blended = call("apply_seamless_blend", seamless);
    ASSERT_TRUE(ok(blended)) << blended.json;
    Json out = value(blended);
    ASSERT_EQ(out.size(), pixels.size());
    EXPECT_EQ(out.back(), 5);
    EXPECT_NE(out, pixels);

    Json brush = base;
    brush["x"] = 8;
    brush["y"] = 8;
    brush["radius"] = 3;
    // A whole number is accepted where the other calls send a fraction.
    brush["strength"] = 1;
    EXPECT_TRUE(ok(call("apply_brush_blend", brush)));
    // A fraction, a negative number and a numeric string are refused, not rounded or converted,
    // and the error names the field.
    for (Json x : {Json(12.5), Json(-1), Json("3")}) {
        Json bad = brush;
        bad["x"] = x;
        shell::Answer refused = call("apply_brush_blend", bad);
        EXPECT_FALSE(ok(refused)) << x;
        EXPECT_THAT(value(refused).get<std::string>(), HasSubstr("`x`"));
    }
    // Zero is a valid number for the decoder, so this failure comes from the brush itself and has
    // another prefix.
    brush["radius"] = 0;
    EXPECT_THAT(value(call("apply_brush_blend", brush)).get<std::string>(), StartsWith("Failed to apply brush: "));

    Json stroke = base;
    stroke["radius"] = 2;
    stroke["strength"] = 0.5;
    stroke["strokes"] = Json::parse("[[3, 4], [10, 12]]");
    shell::Answer stroked = call("apply_brush_stroke_batch", stroke);
    ASSERT_TRUE(ok(stroked)) << stroked.json;
    EXPECT_EQ(value(stroked).size(), pixels.size());
    // Each point must be exactly a pair: three values, one value and a flat list are refused.
    for (const char* points : {"[[3, 4, 5]]", "[[3]]", "[3, 4]"}) {
        Json bad = stroke;
        bad["strokes"] = Json::parse(points);
        EXPECT_FALSE(ok(call("apply_brush_stroke_batch", bad))) << points;
    }
    // With no points there is nothing to blend, and the buffer comes back unchanged.
    stroke["strokes"] = Json::array();
    EXPECT_EQ(value(call("apply_brush_stroke_batch", stroke)), pixels);

    Json too_short = seamless;
    // 16 * 17 * 4 is 1088, more than the 1025 values present.
    too_short["height"] = 17;
    EXPECT_EQ(value(call("apply_seamless_blend", too_short)), "Failed to create image buffer");
    // This stroke list is still empty, so the buffer size is checked even when there is nothing to
    // draw.
    too_short = stroke;
    too_short["width"] = 17;
    EXPECT_EQ(value(call("apply_brush_stroke_batch", too_short)), "Failed to create image buffer");
}

}  // namespace
