#pragma once
// Resizing RGBA images: Lanczos3 for shrinking, nearest-neighbour for growing, the
// wrap-around tent resampler for seamless textures, and box averaging for thumbnails.
// Alpha is resampled like the colours.

#include <cstdint>

#include "image/png_codec.h"

namespace morvask::image {

using RgbaImage = DecodedImage;

// Separable Lanczos3 filter with the support widened on shrinking axes.
RgbaImage resize_lanczos3(const RgbaImage& source, uint32_t width, uint32_t height);

// Each target pixel copies the source pixel under its centre.
RgbaImage resize_nearest(const RgbaImage& source, uint32_t width, uint32_t height);

// Tent filter whose taps wrap around both edges, so a tiling texture still tiles after
// shrinking. Taps are at integer source indices; a target pixel that no tap reaches
// copies the source pixel under its centre.
RgbaImage resample_wrapped_tent(const RgbaImage& source, uint32_t width, uint32_t height);

// Box averaging: every source pixel contributes to exactly one target pixel. The target
// must not be larger than the source on either axis.
RgbaImage resize_box_average(const RgbaImage& source, uint32_t width, uint32_t height);

}  // namespace morvask::image
