/*
 * Draws a chart into an RGBA canvas and can encode it as PNG. render_chart_rgba finds the value
 * range, paints axes and captions, then hands over to one drawing function by chart type. Apart
 * from the pie, these turn values into pixel heights through one Scale and count them upward from
 * the baseline. Nothing blends, so the order of drawing decides what stays visible. Conversions
 * from double go through the saturating trunc functions, and put_pixel drops what falls off the
 * canvas.
 */
#include "charts/render_chart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "charts/chart_canvas.h"
#include "image_ops/codec.h"

namespace lumra::charts {
namespace {

using image_ops::RgbaImage;

constexpr std::uint32_t kLeft = 80, kRight = 760, kTop = 60, kBase = 420;
// These are kRight - kLeft and kBase - kTop as doubles; change them together with the edges above.
constexpr double kPlotWidth = 680, kPlotHeight = 360;

constexpr Rgba kAxis{0, 0, 0, 255};
constexpr Rgba kGrid{220, 220, 220, 255};
constexpr Rgba kCaption{20, 20, 20, 255};
constexpr Rgba kLabel{80, 80, 80, 255};
constexpr Rgba kSeries{41, 98, 255, 255};
constexpr Rgba kBarEdge{30, 60, 200, 255};
constexpr Rgba kAreaFill{41, 98, 255, 60};
constexpr Rgba kRing{255, 255, 255, 255};
constexpr Rgba kPalette[8] = {{41, 98, 255, 255},  {50, 200, 120, 255}, {255, 120, 50, 255}, {200, 50, 200, 255},
                              {255, 200, 50, 255}, {50, 200, 200, 255}, {255, 80, 80, 255},  {80, 80, 200, 255}};

// Positions are unsigned 32-bit and wrap below zero, which puts them off
// the canvas; text positions are the same bits read as signed.
std::int32_t as_i32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Maps values to the plot: with min 0 and range 100, a value of 50 is 180 of the 360 pixels high.
// The range must not be 0, which render_chart_rgba ensures by using 1 when all values are equal.
struct Scale {
  double min = 0;
  double range = 1;
};

const std::string& label_at(const ChartInput& chart, std::size_t i) {
  // Static, because the function returns a reference that has to outlive the call. Charts may have
  // fewer labels than values.
  static const std::string kNone;
  return i < chart.labels.size() ? chart.labels[i] : kNone;
}

// Height in pixels above the baseline for a value.
std::uint32_t height_of(double value, const Scale& s) { return trunc_u32((value - s.min) / s.range * kPlotHeight); }

void draw_grid(RgbaImage& canvas) {
  for (std::uint32_t y : {60u, 132u, 204u, 276u, 348u, 420u})
    for (std::uint32_t x = kLeft; x < kRight; ++x) put_pixel(canvas, x, y, kGrid);
}

void draw_bars(RgbaImage& canvas, const ChartInput& chart, const Scale& s) {
  const std::size_t n = chart.values.size();
  std::uint32_t slot = trunc_u32(kPlotWidth / static_cast<double>(n));
  // Worked out from the unrounded slot width: five values give slots of 136 pixels and bars of 81,
  // and the rest of the slot is the gap.
  std::uint32_t bar = trunc_u32(kPlotWidth / static_cast<double>(n) * 0.6);
  if (n == 1) slot = bar = 226;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t left = kLeft + static_cast<std::uint32_t>(i) * slot;
    const std::uint32_t right = std::min<std::uint32_t>(left + bar, kRight);
    const std::uint32_t top = s.range == 0 ? kBase : kBase - height_of(chart.values[i], s);
    if (left < right) {
      // A zero or negative value has top at 420, so the body is skipped and only the edge row
      // below is drawn, on the axis.
      if (top <= kBase - 1)
        for (std::uint32_t y = top; y < kBase; ++y)
          for (std::uint32_t x = left; x < right; ++x) put_pixel(canvas, x, y, kSeries);
      // Painted after the body, because it replaces the body's first row.
      if (top <= kCanvasHeight - 1)
        for (std::uint32_t x = left; x < right; ++x) put_pixel(canvas, x, top, kBarEdge);
    }
    draw_chart_text(canvas, label_at(chart, i), as_i32(left + bar / 2 - 15), 430, kLabel);
  }
}

void draw_pie(RgbaImage& canvas, const ChartInput& chart) {
  double total = 0;
  for (double v : chart.values) total += v;
  // Shares of a zero total cannot be computed; the picture keeps its axes and captions without a
  // pie.
  if (total == 0) return;
  constexpr double kTurn = 2 * std::numbers::pi;
  // Starts at twelve o'clock. Since y grows downward, positive sweeps run clockwise: values 1 and
  // 3 take 90 and 270 degrees.
  double start = -std::numbers::pi / 2;
  for (std::size_t i = 0; i < chart.values.size(); ++i) {
    const double sweep = chart.values[i] / total * kTurn;
    // A slice past a whole turn draws one turn: values that nearly cancel
    // out would otherwise ask for billions of steps.
    const double drawn = std::clamp(sweep, -kTurn, kTurn);
    // 120 rays per radian at radius 120 put neighbouring rays one pixel apart at the rim; a
    // quarter turn takes 188. The minimum of 20 also covers negative and NaN sweeps, as fmax
    // ignores NaN, and keeps the division by steps below away from zero.
    const std::uint32_t steps = trunc_u32(std::fmax(drawn * 120, 20));
    const Rgba colour = kPalette[i % 8];
    for (std::uint32_t j = 0; j <= steps; ++j) {
      const double angle = start + drawn * static_cast<double>(j) / static_cast<double>(steps);
      const double c = std::cos(angle), sn = std::sin(angle);
      if (std::isfinite(c) && std::isfinite(sn)) {
        // Within 120 pixels of the centre every position is on the canvas
        // and positive, so a plain conversion truncates as trunc_i32 does.
        for (int r = 0; r <= 120; ++r) {
          const auto x = static_cast<std::uint32_t>(c * r + 420), y = static_cast<std::uint32_t>(sn * r + 240);
          // Skips put_pixel's bounds check, which holds only while x stays in 300 to 540 and y in
          // 120 to 360; a larger radius or moved centre must still fit the canvas. Rgba must
          // remain four bytes in the pixel's channel order.
          std::memcpy(canvas.at(x, y), &colour, 4);
        }
      } else {
        // A NaN cosine or sine truncates to 0 here, so the writes land on pixel (0, 0); a plain
        // cast of NaN would be undefined.
        for (int r = 0; r <= 120; ++r) put_pixel(canvas, trunc_i32(c * r + 420), trunc_i32(sn * r + 240), colour);
      }
    }
    // The label sits 36 pixels outside the rim, on the middle of the full sweep and not of the
    // clamped one.
    const double middle = start + sweep / 2;
    const std::int32_t lx = trunc_i32(std::cos(middle) * 156 + 420);
    draw_chart_text(canvas, label_at(chart, i), static_cast<std::int32_t>(static_cast<std::uint32_t>(lx) - 10u),
                    trunc_i32(std::sin(middle) * 156 + 240), kLabel);
    start += sweep;
  }
  // Drawn after the slices, since it replaces their outermost pixels with white.
  for (int d = 0; d < 360; ++d) {
    const double angle = d * 0.017453292519943295;
    const double c = std::cos(angle), sn = std::sin(angle);
    for (int r = 117; r <= 120; ++r) put_pixel(canvas, trunc_i32(c * r + 420), trunc_i32(sn * r + 240), kRing);
  }
}

// Every pixel of the line between two points, both ends included.
void draw_line(RgbaImage& canvas, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Rgba c) {
  const std::int64_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const std::int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Bresenham's method: dy is kept negative and err tracks the distance from the true line. Both
  // tests must use the e2 taken before either update, so one round can step in x and y. From (0,
  // 0) to (4, 2) it visits (1, 1), (2, 1), (3, 2) and (4, 2).
  std::int64_t err = dx + dy;
  while (true) {
    put_pixel(canvas, x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void draw_square(RgbaImage& canvas, std::uint32_t x, std::uint32_t y, std::uint32_t half, std::uint32_t side, Rgba c) {
  // Stops at 0 instead of wrapping, so a square near the left or top edge is shifted inward and
  // keeps its size.
  const std::uint32_t x0 = x >= half ? x - half : 0, y0 = y >= half ? y - half : 0;
  for (std::uint32_t dy = 0; dy < side; ++dy)
    for (std::uint32_t dx = 0; dx < side; ++dx) put_pixel(canvas, std::uint32_t(x0 + dx), std::uint32_t(y0 + dy), c);
}

void draw_line_or_area(RgbaImage& canvas, const ChartInput& chart, const Scale& s, bool area) {
  const std::size_t n = chart.values.size();
  const double step = n == 1 ? 340.0 : kPlotWidth / static_cast<double>(n - 1);
  std::vector<std::uint32_t> xs(n), ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Five points have a step of 170 and land on 80, 250, 420, 590 and 760. Truncation keeps the
    // positions in ascending order, which the binary search below needs.
    xs[i] = trunc_u32(step * static_cast<double>(i)) + kLeft;
    ys[i] = kBase - height_of(chart.values[i], s);
  }
  // The grid comes first, then fill, lines, squares and labels, as later pixels replace earlier
  // ones.
  draw_grid(canvas);
  if (area && n > 1) {
    for (std::uint32_t x = kLeft; x < kRight; ++x) {
      // The first segment whose span holds x; the points' x never decrease,
      // so it is the first segment whose right end reaches x.
      const auto right_end = std::lower_bound(xs.begin() + 1, xs.end(), x);
      if (right_end == xs.end()) continue;
      const std::size_t i = static_cast<std::size_t>(right_end - xs.begin()) - 1;
      if (xs[i] > x) continue;
      // Interpolates between the two points: from (80, 420) to (250, 60), column 165 is halfway
      // and gets 240. Two points in one column would divide by zero, so the left one's height is
      // used.
      const double height =
          xs[i] == xs[i + 1]
              ? static_cast<double>(ys[i])
              : static_cast<double>(ys[i]) + static_cast<double>(x - xs[i]) / static_cast<double>(xs[i + 1] - xs[i]) *
                                                 (static_cast<double>(ys[i + 1]) - static_cast<double>(ys[i]));
      // The fill begins five pixels above the line: a height of 240 fills rows 235 to 419.
      for (std::uint32_t y = kTop; y < kBase; ++y)
        if (height - 5 <= static_cast<double>(y)) put_pixel(canvas, x, y, kAreaFill);
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) draw_line(canvas, xs[i], ys[i], xs[i + 1], ys[i + 1], kSeries);
  for (std::size_t i = 0; i < n; ++i) {
    draw_square(canvas, xs[i], ys[i], 2, 5, kSeries);
    draw_chart_text(canvas, label_at(chart, i), as_i32(xs[i] - 15), 430, kLabel);
  }
}

void draw_scatter(RgbaImage& canvas, const ChartInput& chart, const Scale& s) {
  const std::size_t n = chart.values.size();
  draw_grid(canvas);
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by n and not n - 1 keeps points short of the right edge: four land on 80, 250, 420
    // and 590.
    const std::uint32_t x = (680u * static_cast<std::uint32_t>(i)) / static_cast<std::uint32_t>(n) + kLeft;
    const std::uint32_t a = height_of(chart.values[i], s);
    const std::uint32_t y = kBase - a;
    draw_square(canvas, x, y, 3, 6, kPalette[i % 3]);
    // The label follows its point, ten pixels below it, instead of standing in a row under the
    // axis.
    draw_chart_text(canvas, label_at(chart, i), as_i32(x - 10), as_i32(kBase + 10 - a), kLabel);
  }
}

}  // namespace

std::uint32_t trunc_u32(double value) {
  // Casting a double outside the target's range is undefined, so the limits are handled first. The
  // negated test is true for NaN as well, which value <= 0 would miss.
  if (!(value > 0)) return 0;  // NaN and negatives
  if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

std::int32_t trunc_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

RgbaImage render_chart_rgba(const ChartInput& chart) {
  RgbaImage canvas = blank_canvas();
  if (chart.values.empty()) return canvas;
  const bool bars = chart.chart_type == "bar";
  double max = -std::numeric_limits<double>::infinity(), min = std::numeric_limits<double>::infinity();
  for (double v : chart.values) {
    // fmax and fmin return the other operand when one is NaN, so NaN values do not affect the
    // scale; height_of later puts them on the baseline.
    max = std::fmax(max, v);
    min = std::fmin(min, v);
  }
  // Bars stand on zero: the scale runs from 0 to at least 0, so negative
  // bars have no height instead of filling the plot.
  if (bars) {
    min = 0;
    max = std::fmax(max, 0);
  }
  // Equal values such as 5, 5, 5 in a line chart get range 1 and height 0, so they lie on the
  // baseline.
  Scale scale{min, max == min ? 1 : max - min};

  for (std::uint32_t x = kLeft; x < kRight; ++x) put_pixel(canvas, x, kBase, kAxis);
  for (std::uint32_t y = kTop; y < kBase; ++y) put_pixel(canvas, kLeft, y, kAxis);
  draw_chart_text(canvas, chart.title, 380, 20, kCaption);
  draw_chart_text(canvas, chart.y_label, 10, 230, kCaption);
  draw_chart_text(canvas, chart.x_label, 400, 480, kCaption);

  // An unknown type matches no branch and returns just the axes and captions.
  if (bars) draw_bars(canvas, chart, scale);
  else if (chart.chart_type == "pie") draw_pie(canvas, chart);
  else if (chart.chart_type == "line") draw_line_or_area(canvas, chart, scale, false);
  else if (chart.chart_type == "area") draw_line_or_area(canvas, chart, scale, true);
  else if (chart.chart_type == "scatter") draw_scatter(canvas, chart, scale);
  return canvas;
}

std::vector<std::uint8_t> render_chart_png(const ChartInput& chart) {
  // The picture is only shown to the model once: fast compression.
  auto png = image_ops::encode_png(render_chart_rgba(chart), 1);
  // A failed encoding becomes an empty vector, so callers see no error value.
  return png ? std::move(*png) : std::vector<std::uint8_t>{};
}

}  // namespace lumra::charts
