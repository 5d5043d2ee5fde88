/*
 * Crops, mirrors and turns pictures. The flips swap pixels in place, while crop and rotate build a
 * new picture or return an error in words. rotate first takes whole half and quarter turns out of
 * the angle by copying pixels, then passes the remaining angle below 90 degrees through three
 * shears and cuts the result out of the middle. That cut works because shear spreads its added
 * canvas evenly around the centre.
 */
#include "image_ops/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>
#include <string>

namespace lumra::image_ops {
namespace {

// Width and height trade places and the turn is clockwise: in a 3x2 picture the top left pixel (0,
// 0) lands at (1, 0), the top right of the 2x3 result.
RgbaImage quarter_turn(const RgbaImage& image) {
  RgbaImage out(image.height, image.width);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      std::copy_n(image.at(x, y), 4, out.at(image.height - 1 - y, x));
    }
  }
  return out;
}

RgbaImage half_turn(const RgbaImage& image) {
  RgbaImage out(image.width, image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      std::copy_n(image.at(x, y), 4, out.at(image.width - 1 - x, image.height - 1 - y));
    }
  }
  return out;
}

// Blends two pixels in premultiplied form (t is the weight of `b`); a pixel
// outside the picture is passed as null and counts as transparent.
void blend(const std::uint8_t* a, const std::uint8_t* b, float t, std::uint8_t* out) {
  // With equal alpha the premultiplied blend reduces to a plain one. Values cannot be negative
  // here, so adding 0.5 and truncating rounds: 100 and 200 at t = 0.25 give 125.
  if (a && b && a[3] == 255 && b[3] == 255) {
    // Both opaque, the common case inside the picture.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(a[c] + (b[c] - a[c]) * t + 0.5f);
    out[3] = 255;
    return;
  }
  // Colours are weighted by alpha, so a missing neighbour thins the edge without darkening it: an
  // opaque 200 beside null at t = 0.25 keeps colour 200 and gets alpha 191.
  const float wa = a ? (1.0f - t) * a[3] : 0.0f;
  const float wb = b ? t * b[3] : 0.0f;
  const float alpha = wa + wb;
  // Also keeps the division below away from zero.
  if (alpha <= 0.0f) {
    std::fill_n(out, 4, 0);
    return;
  }
  for (int c = 0; c < 3; ++c) {
    const float v = ((a ? a[c] * wa : 0.0f) + (b ? b[c] * wb : 0.0f)) / alpha;
    out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  out[3] = static_cast<std::uint8_t>(std::clamp(std::lround(alpha), 0L, 255L));
}

// Shifts each row (horizontal) or column by factor * its distance from the
// centre, onto a canvas wide enough for the shifted picture. The shift of a
// line is the same for all its pixels, so each output pixel blends the two
// source pixels at a fixed integer step and fraction.
RgbaImage shear(const RgbaImage& image, double factor, bool horizontal) {
  const std::uint32_t along = horizontal ? image.width : image.height;
  const std::uint32_t across = horizontal ? image.height : image.width;
  // The outermost lines move by half of this in opposite directions. With factor 0.5 and 101 lines
  // the shifts run from -25 to 25, so 50 pixels are added.
  const auto grow = static_cast<std::uint32_t>(std::ceil(std::fabs(factor) * (across - 1)));
  const std::uint32_t out_along = along + grow;
  RgbaImage out = horizontal ? RgbaImage(out_along, image.height) : RgbaImage(image.width, out_along);
  const double centre_across = (across - 1) / 2.0;
  const double centre_shift = (out_along - along) / 2.0;
  std::vector<std::int64_t> step(across);
  std::vector<float> fraction(across);
  for (std::uint32_t line = 0; line < across; ++line) {
    const double source_offset = -(factor * (line - centre_across) + centre_shift);
    // Rounding down, not towards zero, keeps the fraction within 0..1 for negative offsets: -2.25
    // becomes step -3 and fraction 0.75.
    const double base = std::floor(source_offset);
    step[line] = static_cast<std::int64_t>(base);
    fraction[line] = static_cast<float>(source_offset - base);
  }
  auto source = [&](std::uint32_t line, std::int64_t i) -> const std::uint8_t* {
    // Null tells blend that the position is outside the picture, which makes the corners
    // transparent.
    if (i < 0 || i >= along) return nullptr;
    const auto p = static_cast<std::uint32_t>(i);
    return horizontal ? image.at(p, line) : image.at(line, p);
  };
  if (horizontal) {
    for (std::uint32_t line = 0; line < across; ++line) {
      for (std::uint32_t pos = 0; pos < out_along; ++pos) {
        const std::int64_t i0 = pos + step[line];
        blend(source(line, i0), source(line, i0 + 1), fraction[line], out.at(pos, line));
      }
    }
  } else {
    // Row by row through the output, so reads and writes stay in order.
    for (std::uint32_t pos = 0; pos < out_along; ++pos) {
      for (std::uint32_t line = 0; line < across; ++line) {
        const std::int64_t i0 = pos + step[line];
        blend(source(line, i0), source(line, i0 + 1), fraction[line], out.at(line, pos));
      }
    }
  }
  return out;
}

RgbaImage centre_crop(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  // The requested size comes from rounding and may exceed the sheared canvas, so it is limited to
  // what exists.
  width = std::clamp<std::uint32_t>(width, 1, image.width);
  height = std::clamp<std::uint32_t>(height, 1, image.height);
  // An odd surplus leaves the extra pixel on the right or bottom: cutting 7 columns to 4 starts at
  // 1 and drops 2 on the right.
  const std::uint32_t x0 = (image.width - width) / 2;
  const std::uint32_t y0 = (image.height - height) / 2;
  RgbaImage out(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::copy_n(image.at(x0, y0 + y), std::size_t{width} * 4, out.at(0, y));
  }
  return out;
}

}  // namespace

Result<RgbaImage> crop(const RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height) {
  // The sums are made in 64 bits, since a large x plus width could wrap round in 32 bits and pass
  // the check.
  if (width == 0 || height == 0 || std::uint64_t{x} + width > image.width ||
      std::uint64_t{y} + height > image.height) {
    return fail("crop rectangle " + std::to_string(width) + "x" + std::to_string(height) + " at (" +
                std::to_string(x) + ", " + std::to_string(y) + ") does not fit inside the " +
                std::to_string(image.width) + "x" + std::to_string(image.height) + " image");
  }
  RgbaImage out(width, height);
  for (std::uint32_t row = 0; row < height; ++row) {
    std::copy_n(image.at(x, y + row), std::size_t{width} * 4, out.at(0, row));
  }
  return out;
}

void flip_horizontal(RgbaImage& image) {
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Stops at the middle, as going on would swap the pixels back. The centre column of an odd
    // width stays where it is.
    for (std::uint32_t x = 0; x < image.width / 2; ++x) {
      std::swap_ranges(image.at(x, y), image.at(x, y) + 4, image.at(image.width - 1 - x, y));
    }
  }
}

void flip_vertical(RgbaImage& image) {
  const std::size_t row = std::size_t{image.width} * 4;
  for (std::uint32_t y = 0; y < image.height / 2; ++y) {
    std::swap_ranges(image.at(0, y), image.at(0, y) + row, image.at(0, image.height - 1 - y));
  }
}

Result<RgbaImage> rotate(const RgbaImage& image, std::int32_t degrees) {
  // The remainder of a negative number is negative in C++, hence the added 360: -90 becomes 270.
  const std::int32_t turn = ((degrees % 360) + 360) % 360;
  RgbaImage out = image;
  // An angle of 300 takes the half turn, then the quarter turn because 120 is left, and rest is
  // 30.
  if (turn >= 180) out = half_turn(out);
  if (turn % 180 >= 90) out = quarter_turn(out);
  const std::int32_t rest = turn % 90;
  if (rest == 0) return out;

  const double theta = rest * std::numbers::pi / 180.0;
  const double w = out.width;
  const double h = out.height;
  // Size of the box around the turned picture, measured after the whole turns have perhaps swapped
  // the sides. A 100x100 picture at 45 degrees needs 141x141.
  const auto final_w = static_cast<std::uint64_t>(std::lround(w * std::cos(theta) + h * std::sin(theta)));
  const auto final_h = static_cast<std::uint64_t>(std::lround(w * std::sin(theta) + h * std::cos(theta)));
  // The intermediate canvases are at most about twice the final one.
  if (!within_limits(2 * final_w, 2 * final_h)) {
    return fail("rotating a " + std::to_string(out.width) + "x" + std::to_string(out.height) +
                " image exceeds the limit of " + std::to_string(kMaxPixels) + " pixels");
  }
  // A rotation equals the horizontal, vertical and horizontal shear with these factors, in this
  // order. For 30 degrees they are -0.268, 0.5 and -0.268. Because rest is below 90, the tangent
  // stays below 1 and the canvases stay moderate.
  const double t = -std::tan(theta / 2.0);
  out = shear(out, t, true);
  out = shear(out, std::sin(theta), false);
  out = shear(out, t, true);
  return centre_crop(out, static_cast<std::uint32_t>(std::max<std::uint64_t>(final_w, 1)),
                     static_cast<std::uint32_t>(std::max<std::uint64_t>(final_h, 1)));
}

}  // namespace lumra::image_ops
