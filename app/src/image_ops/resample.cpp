/*
 * Resizes a picture with a three-lobed Lanczos filter in two one-dimensional passes. make_taps
 * works out, once per pass, which input samples form an output sample and with what weights;
 * horizontal and vertical apply them to rows supplied by PremultipliedRows for the first pass and
 * FloatRows for the second. Between the passes the values stay unclamped premultiplied floats, and
 * resize_lanczos3 divides the alpha out again and rounds to bytes at the end.
 */
#include "image_ops/resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumra::image_ops {
namespace {

constexpr float kRadius = 3.0f;

float lanczos3(float x) {
  x = std::fabs(x);
  // At zero the formula below would be 0 / 0; its limit there is 1.
  if (x < 1e-6f) return 1.0f;
  if (x >= kRadius) return 0.0f;
  const float px = std::numbers::pi_v<float> * x;
  return kRadius * std::sin(px) * std::sin(px / kRadius) / (px * px);
}

// The input samples and weights that make one output sample.
struct Taps {
  // Index of the first input sample, per output sample; count tells how many follow from there.
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `stride` per output sample
  // A fixed slot size lets output sample i find its weights at i * stride; slots beyond its count
  // stay zero and are not read.
  std::uint32_t stride = 0;
};

Taps make_taps(std::uint32_t in, std::uint32_t out) {
  const float scale = static_cast<float>(out) / static_cast<float>(in);
  // Shrinking widens the filter so every input sample contributes.
  const float filter_scale = std::min(scale, 1.0f);
  // Reach of the filter in input samples. Halving 100 samples to 50 gives scale 0.5, a support of
  // 6 and a stride of 14.
  const float support = kRadius / filter_scale;
  Taps taps;
  taps.stride = static_cast<std::uint32_t>(std::ceil(support * 2.0f)) + 2;
  taps.start.resize(out);
  taps.count.resize(out);
  taps.weights.assign(std::size_t{out} * taps.stride, 0.0f);
  for (std::uint32_t i = 0; i < out; ++i) {
    // Maps pixel centres, not corners: at scale 0.5 output 0 sits at 0.5, midway between inputs 0
    // and 1.
    const float center = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
    const auto first = static_cast<std::int64_t>(std::floor(center - support + 1.0f));
    const auto last = static_cast<std::int64_t>(std::ceil(center + support - 1.0f));
    // Samples past the border are dropped, not repeated. In the example above output 0 would reach
    // from -5 to 6 and keeps 0 to 6, so n is 7.
    const std::int64_t lo = std::clamp<std::int64_t>(first, 0, in - 1);
    const std::int64_t hi = std::clamp<std::int64_t>(last, 0, in - 1);
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(hi - lo + 1), taps.stride);
    float* w = &taps.weights[std::size_t{i} * taps.stride];
    float sum = 0.0f;
    for (std::uint32_t k = 0; k < n; ++k) {
      w[k] = lanczos3((static_cast<float>(lo + k) - center) * filter_scale);
      sum += w[k];
    }
    // Falls back to the first sample alone, since a zero sum cannot be divided by.
    if (sum == 0.0f) {
      w[0] = 1.0f;
      sum = 1.0f;
    }
    // Makes the weights add up to 1, so flat areas keep their value, also at the borders where
    // samples were dropped.
    for (std::uint32_t k = 0; k < n; ++k) w[k] /= sum;
    taps.start[i] = static_cast<std::uint32_t>(lo);
    taps.count[i] = n;
  }
  return taps;
}

// Rows of the source picture as premultiplied floats, made one at a time so
// a large picture is never copied whole into floats.
class PremultipliedRows {
 public:
  explicit PremultipliedRows(const RgbaImage& image) : image_(image), row_(std::size_t{image.width} * 4) {}
  // The next call overwrites the returned row, so a caller must finish with one row before asking
  // for another.
  const float* operator()(std::uint32_t y) {
    const std::uint8_t* p = image_.at(0, y);
    for (std::size_t i = 0; i < row_.size(); i += 4) {
      const float a = p[i + 3];
      // Scaling colour by alpha stops the hidden colour of transparent pixels from bleeding into
      // their neighbours: 200 at alpha 51 becomes 40.
      const float k = a / 255.0f;
      row_[i] = p[i] * k;
      row_[i + 1] = p[i + 1] * k;
      row_[i + 2] = p[i + 2] * k;
      row_[i + 3] = a;
    }
    return row_.data();
  }

 private:
  const RgbaImage& image_;
  std::vector<float> row_;
};

class FloatRows {
 public:
  // Refers to the caller's buffer, which has to live until the pass is done.
  FloatRows(const std::vector<float>& data, std::uint32_t width) : data_(data), width_(width) {}
  const float* operator()(std::uint32_t y) const { return &data_[std::size_t{y} * width_ * 4]; }

 private:
  const std::vector<float>& data_;
  std::uint32_t width_;
};

template <class Rows>
std::vector<float> horizontal(Rows rows, std::uint32_t in_w, std::uint32_t h, std::uint32_t out_w) {
  const Taps taps = make_taps(in_w, out_w);
  std::vector<float> dst(std::size_t{out_w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    const float* row = rows(y);
    float* out = &dst[std::size_t{y} * out_w * 4];
    for (std::uint32_t x = 0; x < out_w; ++x) {
      const float* w = &taps.weights[std::size_t{x} * taps.stride];
      const float* p = row + std::size_t{taps.start[x]} * 4;
      float acc[4] = {0, 0, 0, 0};
      for (std::uint32_t k = 0; k < taps.count[x]; ++k, p += 4) {
        acc[0] += p[0] * w[k];
        acc[1] += p[1] * w[k];
        acc[2] += p[2] * w[k];
        acc[3] += p[3] * w[k];
      }
      std::copy_n(acc, 4, out + std::size_t{x} * 4);
    }
  }
  return dst;
}

template <class Rows>
std::vector<float> vertical(Rows rows, std::uint32_t w, std::uint32_t in_h, std::uint32_t out_h) {
  const Taps taps = make_taps(in_h, out_h);
  const std::size_t row_len = std::size_t{w} * 4;
  std::vector<float> dst(row_len * out_h, 0.0f);
  for (std::uint32_t y = 0; y < out_h; ++y) {
    float* out = &dst[y * row_len];
    const float* weights = &taps.weights[std::size_t{y} * taps.stride];
    for (std::uint32_t k = 0; k < taps.count[y]; ++k) {
      // Source rows are added whole, which keeps memory access in order. Neighbouring output rows
      // share taps, so a source row may be requested, and in the first pass converted, several
      // times.
      const float* row = rows(taps.start[y] + k);
      const float wk = weights[k];
      for (std::size_t i = 0; i < row_len; ++i) out[i] += row[i] * wk;
    }
  }
  return dst;
}

// The filter has negative weights, so results can overshoot 0..255 near sharp edges and must be
// clamped before the cast.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

RgbaImage resize_lanczos3(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  // The pass that leaves the smaller intermediate picture goes first.
  std::vector<float> data;
  // Compares the intermediate sizes in 64 bits. From 4000x3000 to 400x2000, going horizontal first
  // leaves 1.2 million pixels against 8 million.
  if (std::uint64_t{width} * image.height <= std::uint64_t{image.width} * height) {
    const std::vector<float> mid = horizontal(PremultipliedRows(image), image.width, image.height, width);
    data = vertical(FloatRows(mid, width), width, image.height, height);
  } else {
    const std::vector<float> mid = vertical(PremultipliedRows(image), image.width, image.height, height);
    data = horizontal(FloatRows(mid, image.width), image.width, height, width);
  }
  RgbaImage out(width, height);
  for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
    const float a = std::clamp(data[i + 3], 0.0f, 255.0f);
    const std::uint8_t alpha = to_byte(a);
    out.pixels[i + 3] = alpha;
    // Skips the division for invisible pixels. Beyond this point a is at least 0.5, so k is at
    // most 510.
    if (alpha == 0) continue;
    // Undoes the premultiplication: 40 at alpha 51 becomes 200 again. It uses the unrounded alpha,
    // as the rounded one would shift the colours of faint pixels.
    const float k = 255.0f / a;
    out.pixels[i] = to_byte(data[i] * k);
    out.pixels[i + 1] = to_byte(data[i + 1] * k);
    out.pixels[i + 2] = to_byte(data[i + 2] * k);
  }
  return out;
}

}  // namespace lumra::image_ops
