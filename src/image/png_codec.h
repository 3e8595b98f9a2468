#pragma once
// PNG encoding and image decoding for everything that turns pixels into files and back.
// Decoded sizes are checked against a cap before any pixel buffer is allocated.

#include <cstdint>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::image {

// Largest decoded image accepted: sides and total pixel count (1 GiB of RGBA would be far
// beyond any sprite or texture the tools handle).
#ifdef MORVASK_FUZZ_CAPS
inline constexpr uint32_t kMaxImageSide = 4096;
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 20;
#else
inline constexpr uint32_t kMaxImageSide = 32768;
inline constexpr uint64_t kMaxImagePixels = uint64_t(64) * 1024 * 1024;
#endif

struct DecodedImage {
    uint32_t width = 0, height = 0;
    Bytes rgba;
};

// Size and channel count (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA) as the file declares them.
struct ImageHeader {
    uint32_t width = 0, height = 0;
    int channels = 4;
};

// True when a width x height image is within the caps above.
bool image_size_allowed(uint64_t width, uint64_t height);

// Encodes RGBA rows, top to bottom, as an 8-bit RGBA PNG.
Result<Bytes> encode_png_rgba(uint32_t width, uint32_t height, ByteView rgba);

// Encodes 8-bit pixels with `channels` bytes each (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA).
Result<Bytes> encode_png(uint32_t width, uint32_t height, int channels, ByteView pixels);

// Reads the header of any format decode_image reads.
Result<ImageHeader> read_image_header(ByteView encoded);

// Decodes any format the decoder recognises from the leading bytes into 8-bit RGBA.
Result<DecodedImage> decode_image(ByteView encoded);

}  // namespace morvask::image
