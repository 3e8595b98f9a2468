/*
 * Turns encoded image bytes into 8-bit RGBA or a header, and packs raw pixels into a PNG. Input is
 * routed by its leading bytes: a PNG signature leads to libspng, anything else to stb_image. Both
 * decode paths learn the dimensions first and test them against the caps before making a pixel
 * buffer. Failures come back as error results that carry the library's own text where it gives
 * one.
 */
#include "image/png_codec.h"

#include <spng.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace morvask::image {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngDeleter>;

// The length test comes first, so memcmp reads eight bytes only when they exist; shorter or empty
// input is simply not a PNG.
bool is_png(ByteView encoded) {
    return encoded.size() >= sizeof kPngSignature && std::memcmp(encoded.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool is_pnm(ByteView encoded) {
    return encoded.size() >= 2 && encoded[0] == 'P' && (encoded[1] == '5' || encoded[1] == '6');
}

std::string spng_text(int code) { return spng_strerror(code); }

std::string size_cap_text(uint64_t width, uint64_t height) {
    return "image too large: " + std::to_string(width) + "x" + std::to_string(height) + " exceeds the limit of " +
           std::to_string(kMaxImagePixels) + " pixels";
}

// PNG goes through libspng, whose decoder writes into a buffer of exactly the declared
// size, so a small image with an oversized compressed stream cannot grow memory.
Result<SpngContext> open_png(ByteView encoded) {
    SpngContext ctx(spng_ctx_new(0));
    if (!ctx) return make_error("out of memory");
    // With the USE action for critical and ancillary chunks alike, a chunk whose CRC does not
    // match is still read instead of failing the file.
    spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    // This limits each side separately; the total pixel count is tested in decode_png.
    spng_set_image_limits(ctx.get(), kMaxImageSide, kMaxImageSide);
    spng_set_chunk_limits(ctx.get(), 16 * 1024 * 1024, 64 * 1024 * 1024);
    // The context refers to the caller's bytes without copying them, so `encoded` must outlive the
    // returned context.
    if (int rc = spng_set_png_buffer(ctx.get(), encoded.data(), encoded.size()); rc != 0) return make_error(spng_text(rc));
    return ctx;
}

Result<ImageHeader> read_png_header(ByteView encoded) {
    auto ctx = open_png(encoded);
    if (!ctx) return std::move(ctx).take_error();
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx->get(), &ihdr); rc != 0) return make_error(spng_text(rc));
    ImageHeader header{ihdr.width, ihdr.height, 4};
    spng_trns trns{};
    // A nonzero return, which includes the chunk being absent, counts as no transparency. With the
    // chunk, a greyscale file reports 2 channels instead of 1, and a truecolour or indexed one 4
    // instead of 3.
    bool has_trns = spng_get_trns(ctx->get(), &trns) == 0;
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE: header.channels = has_trns ? 2 : 1; break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: header.channels = 2; break;
        case SPNG_COLOR_TYPE_TRUECOLOR: header.channels = has_trns ? 4 : 3; break;
        case SPNG_COLOR_TYPE_INDEXED: header.channels = has_trns ? 4 : 3; break;
        default: header.channels = 4; break;
    }
    return header;
}

Result<DecodedImage> decode_png(ByteView encoded) {
    auto ctx = open_png(encoded);
    if (!ctx) return std::move(ctx).take_error();
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx->get(), &ihdr); rc != 0) return make_error(spng_text(rc));
    // Needed besides the side limits set in open_png: with the default caps a 32768x32768 image
    // passes those, yet its 2^30 pixels exceed the 2^26 allowed. It must stay ahead of the buffer
    // allocation below.
    if (!image_size_allowed(ihdr.width, ihdr.height)) return make_error(size_cap_text(ihdr.width, ihdr.height));
    size_t size = 0;
    if (int rc = spng_decoded_image_size(ctx->get(), SPNG_FMT_RGBA8, &size); rc != 0) return make_error(spng_text(rc));
    DecodedImage image{ihdr.width, ihdr.height, Bytes(size)};
    // SPNG_DECODE_TRNS carries tRNS transparency into the alpha bytes; without the flag such
    // pixels would come out opaque.
    if (int rc = spng_decode_image(ctx->get(), image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS); rc != 0)
        return make_error(spng_text(rc));
    return image;
}

// stb_image may have no reason recorded, and building a string from a null pointer is undefined,
// hence the fallback text.
std::string stb_failure() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown image decoding failure";
}

// stb_image takes lengths as int, so this must hold before any `int(encoded.size())` cast.
bool fits_stb(ByteView encoded) { return encoded.size() <= size_t(std::numeric_limits<int>::max()); }

}  // namespace

// Both sides are tested before the product, which therefore stays at or below 2^30 with the
// default caps and cannot wrap. A zero side passes.
bool image_size_allowed(uint64_t width, uint64_t height) {
    return width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels;
}

Result<Bytes> encode_png(uint32_t width, uint32_t height, int channels, ByteView pixels) {
    uint8_t color_type = 0;
    switch (channels) {
        case 1: color_type = SPNG_COLOR_TYPE_GRAYSCALE; break;
        case 2: color_type = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA; break;
        case 3: color_type = SPNG_COLOR_TYPE_TRUECOLOR; break;
        case 4: color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA; break;
        default: return make_error("unsupported channel count " + std::to_string(channels));
    }
    if (width == 0 || height == 0) return make_error("image has a zero width or height");
    // Rows are tightly packed: 10x4 pixels with 3 channels need 120 bytes. A longer buffer is
    // accepted, and only its first `needed` bytes are encoded.
    uint64_t needed = uint64_t(width) * height * uint64_t(channels);
    if (pixels.size() < needed) return make_error("pixel buffer shorter than the image size");

    SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return make_error("out of memory");
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = color_type;
    if (int rc = spng_set_ihdr(ctx.get(), &ihdr); rc != 0) return make_error(spng_text(rc));
    // SPNG_FMT_PNG means the pixels already have the layout given in the header, so nothing is
    // converted; FINALIZE also writes the closing end chunk.
    if (int rc = spng_encode_image(ctx.get(), pixels.data(), size_t(needed), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE); rc != 0)
        return make_error(spng_text(rc));
    size_t length = 0;
    int error = 0;
    // This call hands ownership of the malloc-allocated buffer to the caller, so it is copied into
    // `out` and then released with free.
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
    if (!buffer) return make_error(spng_text(error));
    Bytes out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    std::free(buffer);
    return out;
}

Result<Bytes> encode_png_rgba(uint32_t width, uint32_t height, ByteView rgba) {
    return encode_png(width, height, 4, rgba);
}

// The pixel cap is not applied here, so a header can be returned for an image that decode_image
// refuses.
Result<ImageHeader> read_image_header(ByteView encoded) {
    if (is_png(encoded)) return read_png_header(encoded);
    if (!fits_stb(encoded)) return make_error("image file too large");
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(encoded.data(), int(encoded.size()), &w, &h, &comp)) return make_error(stb_failure());
    if (w <= 0 || h <= 0) return make_error("image has a zero width or height");
    return ImageHeader{uint32_t(w), uint32_t(h), comp >= 1 && comp <= 4 ? comp : 4};
}

Result<DecodedImage> decode_image(ByteView encoded) {
    if (is_png(encoded)) return decode_png(encoded);
    // PNG input has already returned, so this takes the stb_image branch, whose length check also
    // covers the int casts below.
    auto header = read_image_header(encoded);
    if (!header) return std::move(header).take_error();
    if (!image_size_allowed(header->width, header->height)) return make_error(size_cap_text(header->width, header->height));
    // This stb_image release reads 16-bit PNM samples in the wrong byte order and
    // overruns its buffer when it converts them to a requested channel count.
    if (is_pnm(encoded) && stbi_is_16_bit_from_memory(encoded.data(), int(encoded.size())))
        return make_error("16-bit PNM images are not supported");
    int w = 0, h = 0, comp = 0;
    // The final 0 keeps the file's own channel count in `comp`; the loop below does the expansion
    // to RGBA.
    stbi_uc* pixels = stbi_load_from_memory(encoded.data(), int(encoded.size()), &w, &h, &comp, 0);
    if (!pixels) return make_error(stb_failure());
    std::unique_ptr<stbi_uc, void (*)(void*)> owner(pixels, stbi_image_free);
    // The decoder reports its own dimensions, so they are tested again before they size the
    // output. Negative values are clamped to 0 for the message only.
    if (w <= 0 || h <= 0 || !image_size_allowed(uint32_t(w), uint32_t(h)))
        return make_error(size_cap_text(uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0))));
    if (comp < 1 || comp > 4) return make_error("unsupported channel count " + std::to_string(comp));
    const size_t count = size_t(w) * size_t(h);
    DecodedImage image{uint32_t(w), uint32_t(h), Bytes(count * 4)};
    for (size_t i = 0; i < count; ++i) {
        // Source and target advance at different strides: with 2 channels, pixel 3 is read from
        // byte 6 and written at byte 12. Grey is copied to all three colours, and formats without
        // alpha get 255.
        const stbi_uc* p = pixels + i * size_t(comp);
        uint8_t* q = &image.rgba[i * 4];
        switch (comp) {
            case 1: q[0] = q[1] = q[2] = p[0]; q[3] = 255; break;
            case 2: q[0] = q[1] = q[2] = p[0]; q[3] = p[1]; break;
            case 3: q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; q[3] = 255; break;
            default: q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; q[3] = p[3]; break;
        }
    }
    return image;
}

}  // namespace morvask::image
