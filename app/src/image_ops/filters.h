#pragma once
// Neighbourhood filters of the image edits: sharpening, Gaussian blur and
// the oil-painting effect. Edges repeat the outermost pixels.
#include <cstdint>

#include "image_ops/rgba_image.h"

namespace lumra::image_ops {

// One 3x3 convolution with 0,-1,0 / -1,5,-1 / 0,-1,0 on red, green and blue;
// alpha stays.
void sharpen(RgbaImage& image);

// Three box-blur passes approximating a Gaussian of standard deviation
// `radius`, after limiting the radius to width/2-1 and height/2-1; a radius
// below 1 (or an image too small for one) changes nothing.
void gaussian_blur(RgbaImage& image, std::int32_t radius);

// Each pixel takes the mean colour of the most common intensity level
// (0..levels) in the square of `radius` around it; alpha stays. Radii
// beyond 64 and level counts beyond 255 change nothing.
void oil_paint(RgbaImage& image, std::int32_t radius, std::int32_t levels);

}  // namespace lumra::image_ops
