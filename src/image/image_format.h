#pragma once
// Image files as the image commands see them: the format named by the leading bytes,
// decoding that goes by the file name's extension, encoding by the output's extension,
// and the size of a thumbnail.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/byte_io.h"
#include "base/result.h"
#include "image/png_codec.h"

namespace morvask::image {

// "Png", "Jpeg", "Gif", "WebP", "Tiff", "Dds", "Bmp", "Ico", "Hdr", "Avif", "OpenExr",
// "Qoi", "Pnm", "Farbfeld", or "Unknown" when no leading pattern matches.
std::string sniff_image_format(ByteView bytes);

// The lower-cased extension of the path's file name, none when it has no dot.
std::optional<std::string> path_extension(std::string_view path);

// Decodes a file's bytes as the format its extension names; a file whose content is of
// another format, or whose extension names no decodable format, is refused.
Result<DecodedImage> decode_image_as_named(std::string_view path, ByteView bytes);

// Encodes RGBA as the format the output path's extension names (png, bmp, tga, jpg, jpeg).
Result<Bytes> encode_image_as_named(std::string_view path, uint32_t width, uint32_t height, ByteView rgba);

// The thumbnail box for a w x h image and maxSize m (32-bit float arithmetic, truncated).
std::pair<uint32_t, uint32_t> thumbnail_box(uint32_t width, uint32_t height, uint32_t max_size);

// The thumbnail's size: the image's own when it fits in max_size, else shrunk into the box
// by the smaller ratio, rounded, at least 1 on each side.
std::pair<uint32_t, uint32_t> thumbnail_size(uint32_t width, uint32_t height, uint32_t max_size);

// Pixels of an RGBA image with `channels` bytes each (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA).
Bytes rgba_to_channels(ByteView rgba, int channels);

}  // namespace morvask::image
