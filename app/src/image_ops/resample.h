#pragma once
// The one resampler of the image code: separable Lanczos (radius 3) in
// 32-bit floats on premultiplied alpha, so transparent pixels do not bleed
// their colour into visible ones. Shared by the resize edit and the vision
// downscale.
#include "image_ops/rgba_image.h"

namespace lumra::image_ops {

// Resamples to exactly `width` x `height` (both at least 1). The caller
// checks the size limits.
RgbaImage resize_lanczos3(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace lumra::image_ops
