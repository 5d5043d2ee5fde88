#pragma once
// Pictures made by the tests themselves (no binary fixture files).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image_ops/rgba_image.h"

namespace lumra::image_ops::testing {

using Pixel = std::array<std::uint8_t, 4>;

RgbaImage solid(std::uint32_t w, std::uint32_t h, Pixel p);
// Every pixel different enough to show where it went.
RgbaImage pattern(std::uint32_t w, std::uint32_t h);
Pixel pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y);

std::vector<std::uint8_t> png_of(const RgbaImage& image);
std::string base64_png(const RgbaImage& image);

// A valid small PNG whose header claims `width` x `height` pixels: the
// shape of a decompression bomb, without the cost of making one.
std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height);

}  // namespace lumra::image_ops::testing
