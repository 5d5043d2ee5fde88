/*
 * Recolours RGBA pictures in place, four bytes per pixel. Lightness and saturation changes convert
 * each pixel to HSL and back, while the other adjustments work on the channel bytes. Presets chain
 * these adjustments, and their order matters because each one rounds and clamps to bytes before
 * the next reads them. Alpha is left alone except by adjust_contrast, which sets it to 255, so
 * every named preset yields an opaque picture.
 */
#include "image_ops/colour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumra::image_ops {
namespace {

struct Hsl {
  float h, s, l;  // h in 0..6 (sextants), s and l in 0..1
};

Hsl to_hsl(float r, float g, float b) {
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float l = (max + min) / 2.0f;
  // Greys leave here, since a zero `d` would be a divisor below. Their hue is set to 0.
  if (max == min) return {0.0f, 0.0f, l};
  const float d = max - min;
  const float s = l > 0.5f ? d / (2.0f - max - min) : d / (max + min);
  float h;
  // With red largest and green below blue the quotient is negative, and adding 6 wraps it: (1, 0,
  // 0.5) gives -0.5 and then 5.5.
  if (max == r) h = (g - b) / d + (g < b ? 6.0f : 0.0f);
  else if (max == g) h = (b - r) / d + 2.0f;
  else h = (r - g) / d + 4.0f;
  return {h, s, l};
}

// Traces one channel around the hue circle: it climbs from p to q in the first sextant, stays at q
// up to 3, falls back by 4 and rests at p. One wrap is enough, as callers shift a hue of 0..6 by
// at most 2.
float hue_channel(float p, float q, float t) {
  if (t < 0.0f) t += 6.0f;
  if (t >= 6.0f) t -= 6.0f;
  if (t < 1.0f) return p + (q - p) * t;
  if (t < 3.0f) return q;
  if (t < 4.0f) return p + (q - p) * (4.0f - t);
  return p;
}

// The cast drops the fraction, so 0.5 becomes 127.
std::uint8_t unit_to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

void from_hsl(const Hsl& c, std::uint8_t* px) {
  if (c.s == 0.0f) {
    px[0] = px[1] = px[2] = unit_to_byte(c.l);
    return;
  }
  const float q = c.l < 0.5f ? c.l * (1.0f + c.s) : c.l + c.s - c.l * c.s;
  const float p = 2.0f * c.l - q;
  // Red leads the hue by two sextants and blue trails by two. Pure red (h 0, s 1, l 0.5) has q 1
  // and p 0: red reads position 2 and gets q, while green at 0 and blue at 4 get p.
  px[0] = unit_to_byte(hue_channel(p, q, c.h + 2.0f));
  px[1] = unit_to_byte(hue_channel(p, q, c.h));
  px[2] = unit_to_byte(hue_channel(p, q, c.h - 2.0f));
}

std::uint8_t clamp_byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void adjust_hsl(RgbaImage& image, HslChange change, float amount) {
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    std::uint8_t* px = &image.pixels[i];
    Hsl c = to_hsl(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f);
    switch (change) {
      // Lightening covers a share of the distance left to 1, and darkening a share of the distance
      // to 0: at 0.2, a lightness of 0.5 becomes 0.6 or 0.4.
      case HslChange::kLighten: c.l = c.l + amount * (1.0f - c.l); break;
      case HslChange::kDarken: c.l = c.l - amount * c.l; break;
      case HslChange::kSaturate: c.s = c.s + amount * (1.0f - c.s); break;
      case HslChange::kDesaturate: c.s = c.s - amount * c.s; break;
    }
    // An amount above 1 would take darkening or desaturation below zero.
    c.l = std::max(c.l, 0.0f);
    c.s = std::max(c.s, 0.0f);
    from_hsl(c, px);
  }
}

void adjust_contrast(RgbaImage& image, float amount) {
  // The clamp keeps 259 - x at 4 or more, so the division below is defined.
  const float x = std::clamp(amount, -255.0f, 255.0f);
  const float f = (x + 255.0f) * 259.0f / ((259.0f - x) * 255.0f);
  std::array<std::uint8_t, 256> table{};
  // Channels have only 256 values, so the curve is computed once per value. It pivots on 128:
  // amount 30 gives a factor of about 1.264, moving 200 to 219 and 100 to 92.
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<std::uint8_t>(std::clamp(f * (static_cast<float>(c) - 128.0f) + 128.0f, 0.0f, 255.0f));
  }
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    std::uint8_t* px = &image.pixels[i];
    px[0] = table[px[0]];
    px[1] = table[px[1]];
    px[2] = table[px[2]];
    px[3] = 255;
  }
}

void adjust_warmth(RgbaImage& image, std::int32_t value) {
  const std::int32_t v = std::clamp(value, -255, 255);
  if (v == 0) return;
  // Integer division truncates toward zero, as the halves must.
  const std::int32_t red = v > 0 ? v : -(-v / 2);
  // The side being raised gets the full value and the other loses half: 15 gives red +15 and blue
  // -7, -15 gives red -7 and blue +15.
  const std::int32_t blue = v > 0 ? -(v / 2) : -v;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    std::uint8_t* px = &image.pixels[i];
    px[0] = clamp_byte(px[0] + red);
    px[2] = clamp_byte(px[2] + blue);
  }
}

void mix_with_colour(RgbaImage& image, std::uint8_t r, std::uint8_t g, std::uint8_t b, float strength) {
  const float k[3] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      // A weighted average: strength 0.2 towards 235 turns 100 into 47 + 80 = 127.
      const float v = strength * k[c] + (1.0f - strength) * static_cast<float>(image.pixels[i + c]);
      image.pixels[i + c] = static_cast<std::uint8_t>(std::min(v, 255.0f));
    }
  }
}

void average_grey(RgbaImage& image) {
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    std::uint8_t* px = &image.pixels[i];
    // The bytes are promoted to int, so a sum as high as 765 does not wrap before the division.
    const auto avg = static_cast<std::uint8_t>((px[0] + px[1] + px[2]) / 3);
    px[0] = px[1] = px[2] = avg;
  }
}

void add_channels(RgbaImage& image, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    std::uint8_t* px = &image.pixels[i];
    // The sum is also an int, so 200 + 80 is capped to 255 rather than wrapping to 24.
    px[0] = static_cast<std::uint8_t>(std::min(px[0] + r, 255));
    px[1] = static_cast<std::uint8_t>(std::min(px[1] + g, 255));
    px[2] = static_cast<std::uint8_t>(std::min(px[2] + b, 255));
  }
}

// An unknown name matches no branch and leaves the picture unchanged without an error.
void apply_preset(RgbaImage& image, std::string_view preset) {
  if (preset == "warm" || preset == "lofi") {
    adjust_contrast(image, 30);
    adjust_hsl(image, HslChange::kSaturate, 0.2f);
  } else if (preset == "cool" || preset == "pastel") {
    add_channels(image, 80, 12, 20);
    adjust_contrast(image, 30);
  } else if (preset == "soft") {
    adjust_hsl(image, HslChange::kDesaturate, 0.1f);
    adjust_contrast(image, -10);
  } else if (preset == "noir") {
    // Grey comes first; the contrast table then treats three equal channels alike, so the picture
    // stays grey.
    average_grey(image);
    adjust_contrast(image, 20);
  } else if (preset == "vivid") {
    adjust_hsl(image, HslChange::kSaturate, 0.3f);
    adjust_contrast(image, 15);
  } else if (preset == "golden" || preset == "vintage") {
    mix_with_colour(image, 235, 145, 50, 0.2f);
    adjust_contrast(image, 30);
  } else if (preset == "dramatic") {
    average_grey(image);
    adjust_contrast(image, 60);
  }
}

}  // namespace lumra::image_ops
