/*
 * Checks the resampler by properties that hold for any correct scaling: flat colour stays flat,
 * equal size changes nothing, invisible colour stays out of visible pixels, and fine detail
 * averages out.
 */
#include "image_ops/resample.h"

#include <gtest/gtest.h>

#include "image_ops/tests/fixtures.h"

namespace lumra::image_ops {
namespace {

using namespace testing;

TEST(ResizeLanczos3, UniformStaysUniformAtAnySize) {
  const Pixel colour = {37, 180, 250, 255};
  const RgbaImage src = solid(50, 30, colour);
  // The sizes shrink, grow, or do one on each axis. The weights of each output pixel must add up
  // to one, or the flat colour would drift.
  for (auto [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {50, 30}, {7, 3}, {1, 1}, {200, 31}, {13, 300}, {49, 29}}) {
    const RgbaImage out = resize_lanczos3(src, w, h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
      ASSERT_EQ((Pixel{out.pixels[i], out.pixels[i + 1], out.pixels[i + 2], out.pixels[i + 3]}), colour)
          << w << "x" << h << " at " << i / 4;
    }
  }
}

TEST(ResizeLanczos3, SameSizeKeepsPixels) {
  const RgbaImage src = pattern(16, 9);
  EXPECT_EQ(resize_lanczos3(src, 16, 9).pixels, src.pixels);
}

TEST(ResizeLanczos3, TransparentColourDoesNotBleed) {
  // Left half invisible red, right half opaque blue.
  RgbaImage src = solid(40, 20, {255, 0, 0, 0});
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 20; x < 40; ++x) {
      std::uint8_t* p = src.at(x, y);
      p[0] = 0, p[2] = 255, p[3] = 255;
    }
  // The border at column 20 falls at 20 x 13 / 40 = 6.5, in the middle of an output column, so
  // that column has to mix both halves.
  const RgbaImage out = resize_lanczos3(src, 13, 7);
  for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
    if (out.pixels[i + 3] == 0) continue;
    ASSERT_EQ(out.pixels[i], 0) << i / 4;
    ASSERT_EQ(out.pixels[i + 2], 255) << i / 4;
  }
}

TEST(ResizeLanczos3, DownscaleAveragesFineDetail) {
  RgbaImage checker(64, 64);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      std::uint8_t* p = checker.at(x, y);
      p[0] = p[1] = p[2] = v, p[3] = 255;
    }
  // Each output pixel stands for 8x8 source pixels, half of them white, so it should be near
  // 127.5. Picking single source pixels would give 0 or 255.
  const RgbaImage out = resize_lanczos3(checker, 8, 8);
  // The two outer rows and columns are left out, where the border cuts deepest into the kernel.
  for (std::uint32_t y = 2; y < 6; ++y)
    for (std::uint32_t x = 2; x < 6; ++x) EXPECT_NEAR(out.at(x, y)[0], 128, 3);
}

}  // namespace
}  // namespace lumra::image_ops
