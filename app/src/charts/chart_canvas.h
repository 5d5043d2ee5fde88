#pragma once
// The chart's picture: 800 by 500 RGBA pixels, white at first, drawn by
// direct pixel writes (no blending); writes outside the canvas are skipped.
#include <cstdint>
#include <string_view>

#include "image_ops/rgba_image.h"

namespace lumra::charts {

inline constexpr std::uint32_t kCanvasWidth = 800;
inline constexpr std::uint32_t kCanvasHeight = 500;

struct Rgba {
  std::uint8_t r, g, b, a;
};

// A fresh canvas: every byte 255.
image_ops::RgbaImage blank_canvas();

inline void put_pixel(image_ops::RgbaImage& canvas, std::int64_t x, std::int64_t y, Rgba c) {
  if (x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return;
  std::uint8_t* p = canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// At most the first 20 characters, each in a 5 by 7 cell 6 pixels apart,
// with its top-left corner at (x, y); characters outside "," to "z" are gaps.
void draw_chart_text(image_ops::RgbaImage& canvas, std::string_view text, std::int32_t x, std::int32_t y, Rgba colour);

}  // namespace lumra::charts
