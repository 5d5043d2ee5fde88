/*
 * Checks crop, flips and rotation by following single pixels from the source to their new place.
 * The pattern picture makes a misplaced pixel visible, and sides of unequal length expose swapped
 * axes. Crops and quarter turns must be exact, while other angles are checked by canvas size,
 * centre colour and empty corners.
 */
#include "image_ops/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image_ops/tests/fixtures.h"

namespace lumra::image_ops {
namespace {

using namespace testing;

TEST(Crop, KeepsTheRectangle) {
  const RgbaImage src = pattern(10, 8);
  auto out = crop(src, 2, 3, 4, 5);
  ASSERT_TRUE(out) << out.error();
  ASSERT_EQ(out->width, 4u);
  ASSERT_EQ(out->height, 5u);
  for (std::uint32_t y = 0; y < 5; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) ASSERT_EQ(pixel(*out, x, y), pixel(src, x + 2, y + 3));
  // A crop of the whole picture touches both far edges and is still allowed.
  EXPECT_TRUE(crop(src, 0, 0, 10, 8));
}

TEST(Crop, RefusesRectanglesOutsideOrEmpty) {
  const RgbaImage src = pattern(10, 8);
  struct Bad { std::uint32_t x, y, w, h; };
  // The rectangles miss by as little as one pixel: 6 + 5 = 11 is past the width of 10, and 4 + 5 =
  // 9 past the height of 8. In the last case y + height would wrap to 4 in 32 bits and seem to
  // fit.
  for (Bad b : {Bad{0, 0, 0, 5}, Bad{0, 0, 5, 0}, Bad{6, 0, 5, 1}, Bad{0, 4, 1, 5}, Bad{10, 0, 1, 1},
                Bad{4294967295u, 0, 2, 1},  // x + width wraps in 32 bits
                Bad{0, 4294967290u, 1, 10}}) {
    auto out = crop(src, b.x, b.y, b.w, b.h);
    ASSERT_FALSE(out) << b.x << "," << b.y << " " << b.w << "x" << b.h;
    EXPECT_NE(out.error().find("does not fit inside the 10x8 image"), std::string::npos) << out.error();
  }
}

TEST(Flip, MirrorsExactly) {
  const RgbaImage src = pattern(5, 3);
  RgbaImage h = src, v = src;
  flip_horizontal(h);
  flip_vertical(v);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      ASSERT_EQ(pixel(h, x, y), pixel(src, 4 - x, y));
      ASSERT_EQ(pixel(v, x, y), pixel(src, x, 2 - y));
    }
  }
}

TEST(Rotate, QuarterTurnsMovePixelsExactly) {
  const RgbaImage src = pattern(5, 3);
  auto cw = rotate(src, 90);
  ASSERT_TRUE(cw);
  ASSERT_EQ(cw->width, 3u);
  ASSERT_EQ(cw->height, 5u);
  // Clockwise: the top-left corner goes to the top-right.
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) ASSERT_EQ(pixel(*cw, 2 - y, x), pixel(src, x, y));

  auto half = rotate(src, 180);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) ASSERT_EQ(pixel(*half, 4 - x, 2 - y), pixel(src, x, y));

  // Angles are taken modulo a full turn: -90 equals 270 and 450 equals 90.
  EXPECT_EQ(rotate(src, 270)->pixels, rotate(rotate(src, 180).value(), 90)->pixels);
  EXPECT_EQ(rotate(src, -90)->pixels, rotate(src, 270)->pixels);
  EXPECT_EQ(rotate(src, 450)->pixels, cw->pixels);
  for (int whole : {0, 360, -720}) EXPECT_EQ(rotate(src, whole)->pixels, src.pixels) << whole;
}

TEST(Rotate, OtherAnglesByShears) {
  const RgbaImage src = solid(60, 40, {10, 200, 30, 255});
  auto out = rotate(src, 30);
  ASSERT_TRUE(out);
  // The new canvas is the bounding box of the turned picture: 60 x 0.866 + 40 x 0.5 = 71.96 wide
  // and 60 x 0.5 + 40 x 0.866 = 64.64 high.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  EXPECT_NEAR(out->width, 60 * c + 40 * s, 1.0);
  EXPECT_NEAR(out->height, 60 * s + 40 * c, 1.0);
  // The middle keeps the colour; the corners of the new canvas are empty.
  EXPECT_EQ(pixel(*out, out->width / 2, out->height / 2), (Pixel{10, 200, 30, 255}));
  EXPECT_EQ(pixel(*out, 0, 0)[3], 0);
  EXPECT_EQ(pixel(*out, out->width - 1, out->height - 1)[3], 0);
  // Clockwise, the right side of a wide picture drops and the left side
  // rises: the topmost corner lies left of the centre.
  bool top_left_half = false, top_right_half = false;
  // The original top-left corner ends up highest, at -30 x 0.866 + 20 x 0.5 = -15.98, about 16
  // pixels left of the centre. A turn the other way would put it on the right.
  for (std::uint32_t x = 0; x < out->width / 2; ++x) top_left_half |= pixel(*out, x, 1)[3] > 0;
  for (std::uint32_t x = out->width / 2; x < out->width; ++x) top_right_half |= pixel(*out, x, 1)[3] > 0;
  EXPECT_TRUE(top_left_half);
  EXPECT_FALSE(top_right_half);

  // 100 degrees is a quarter turn plus 10.
  auto tilted = rotate(pattern(30, 20), 100);
  ASSERT_TRUE(tilted);
  // The box is about 24.9 wide and 33.0 high. Turning by just the 10 degrees would leave it wider
  // than high.
  EXPECT_GT(tilted->height, tilted->width);
}

}  // namespace
}  // namespace lumra::image_ops
