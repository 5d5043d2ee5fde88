#pragma once
// The agent's chart drawn as an 800 by 500 picture for the model to look
// at: axes, title and captions, and the data as bars, a pie, a line, an
// area or scattered dots.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image_ops/rgba_image.h"

namespace lumra::charts {

struct ChartInput {
  std::string title;
  std::string chart_type;  // "bar", "line", "pie", "scatter" or "area", exactly
  std::vector<std::string> labels;
  std::vector<double> values;
  std::string x_label;
  std::string y_label;
};

// The picture itself; every byte starts at 255.
image_ops::RgbaImage render_chart_rgba(const ChartInput& chart);

// Its 8-bit RGBA PNG; empty if the encoder fails.
std::vector<std::uint8_t> render_chart_png(const ChartInput& chart);

// The conversions the drawing uses: the fraction dropped, NaN and negative
// values 0, values beyond the range its largest value.
std::uint32_t trunc_u32(double value);
std::int32_t trunc_i32(double value);

}  // namespace lumra::charts
