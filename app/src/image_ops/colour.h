#pragma once
// The colour adjustments of the image edits, exactly as written in their
// formulas. Channel arithmetic is in 32-bit floats where the formula has
// fractions; results are truncated, never rounded.
#include <cstdint>
#include <string_view>

#include "image_ops/rgba_image.h"

namespace lumra::image_ops {

enum class HslChange { kLighten, kDarken, kSaturate, kDesaturate };

// Converts each pixel to HSL, moves L or S by `amount` (0 < amount) towards
// 1 or 0 as the change says, and converts back; alpha stays.
void adjust_hsl(RgbaImage& image, HslChange change, float amount);

// Contrast by `amount` (clamped to -255..255) through a 256-entry table;
// every pixel becomes opaque.
void adjust_contrast(RgbaImage& image, float amount);

// Red up and blue down by half for a positive value, the reverse for a
// negative one; the value is clamped to -255..255.
void adjust_warmth(RgbaImage& image, std::int32_t value);

// Every colour channel c becomes strength * k + (1 - strength) * c.
void mix_with_colour(RgbaImage& image, std::uint8_t r, std::uint8_t g, std::uint8_t b, float strength);

// Red, green and blue become their integer average.
void average_grey(RgbaImage& image);

// Adds to each channel, capped at 255.
void add_channels(RgbaImage& image, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The named preset filters; an unknown name changes nothing.
void apply_preset(RgbaImage& image, std::string_view preset);

}  // namespace lumra::image_ops
