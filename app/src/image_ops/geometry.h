#pragma once
// Crop, flips and rotation of the working picture.
#include <cstdint>

#include "image_ops/rgba_image.h"
#include "common/result.h"

namespace lumra::image_ops {

// The rectangle from (x, y), right and bottom edges exclusive. A rectangle
// that is empty or reaches outside the picture is refused.
Result<RgbaImage> crop(const RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height);

void flip_horizontal(RgbaImage& image);
void flip_vertical(RgbaImage& image);

// Clockwise by `degrees`, taken modulo 360 (so -90 is 270). Whole quarter
// turns move pixels exactly; the rest is done by three shears onto a canvas
// that just holds the turned picture, the corners transparent.
Result<RgbaImage> rotate(const RgbaImage& image, std::int32_t degrees);

}  // namespace lumra::image_ops
