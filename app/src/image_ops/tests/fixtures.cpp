/*
 * Builds small pictures in memory and encodes them as PNG bytes or base64 text for the other
 * tests.
 */
#include "image_ops/tests/fixtures.h"

#include <zlib.h>

#include <stdexcept>

#include "image_ops/base64.h"
#include "image_ops/codec.h"

namespace lumra::image_ops::testing {

RgbaImage solid(std::uint32_t w, std::uint32_t h, Pixel p) {
  RgbaImage img(w, h);
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) std::copy(p.begin(), p.end(), &img.pixels[i]);
  return img;
}

RgbaImage pattern(std::uint32_t w, std::uint32_t h) {
  RgbaImage img(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.at(x, y);
      // The values wrap at 256, for example 7 x 37 = 259 becomes 3 at x = 7, y = 0. Alpha stays
      // 255.
      p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
      p[1] = static_cast<std::uint8_t>(y * 53 + 7);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 29);
      p[3] = 255;
    }
  }
  return img;
}

Pixel pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

std::vector<std::uint8_t> png_of(const RgbaImage& image) {
  auto png = encode_png(image);
  // Throwing stops the test at once, so it never runs on an empty input.
  if (!png) throw std::runtime_error(png.error());
  return *png;
}

std::string base64_png(const RgbaImage& image) { return base64_encode(png_of(image)); }

std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = png_of(solid(1, 1, {1, 2, 3, 255}));
  // Signature (8), IHDR length (4) and type (4), then width and height.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // PNG stores numbers with the highest byte first: 50000 becomes 00 00 C3 50.
    png[at] = static_cast<std::uint8_t>(v >> 24);
    png[at + 1] = static_cast<std::uint8_t>(v >> 16);
    png[at + 2] = static_cast<std::uint8_t>(v >> 8);
    png[at + 3] = static_cast<std::uint8_t>(v);
  };
  put32(16, width);
  put32(20, height);
  // The checksum covers the chunk type and its 13 data bytes, so it must be computed after both
  // sizes are written. With the old one, a decoder could reject the file as damaged before looking
  // at its size.
  const uLong crc = crc32(0L, &png[12], 4 + 13);
  put32(29, static_cast<std::uint32_t>(crc));
  return png;
}

}  // namespace lumra::image_ops::testing
