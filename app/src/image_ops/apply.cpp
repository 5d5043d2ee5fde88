/*
 * Runs image edits from encoded input to encoded output. The Base64 text becomes bytes, the bytes
 * become one RGBA picture, each step changes that picture in list order, and the result is encoded
 * as PNG and wrapped in a data URL. Errors travel back as values: the first failing step ends the
 * run, and no partly edited picture is returned.
 */
#include "image_ops/apply.h"

#include "image_ops/base64.h"
#include "image_ops/codec.h"
#include "image_ops/colour.h"
#include "image_ops/filters.h"
#include "image_ops/geometry.h"
#include "image_ops/resample.h"

namespace lumra::image_ops {
namespace {

// Gathers the call operators of several lambdas into one overload set for std::visit. As each
// lambda below takes one concrete type, an ImageOp alternative without a handler does not compile.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// Spelled out for compilers without deduction from an aggregate's bases.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// The picture is overwritten only on success, so a refused crop or rotation leaves it as it was.
Status replace_with(RgbaImage& image, Result<RgbaImage> result) {
  if (!result) return std::unexpected(result.error());
  image = std::move(*result);
  return {};
}

}  // namespace

// Each lambda spells out `-> Status` because `return {}` gives nothing to deduce from and
// std::visit needs one common return type.
Status apply_operation(RgbaImage& image, const ImageOp& step) {
  return std::visit(
      Overloaded{
          [&](const op::Brightness& o) -> Status {
            // The sign picks the direction and the size becomes a fraction: 50 lightens by 0.1 and
            // -50 darkens by 0.1. Zero skips the HSL round trip altogether.
            if (o.value > 0) adjust_hsl(image, HslChange::kLighten, static_cast<float>(o.value) / 500.0f);
            if (o.value < 0) adjust_hsl(image, HslChange::kDarken, -static_cast<float>(o.value) / 500.0f);
            return {};
          },
          [&](const op::Contrast& o) -> Status {
            // Zero is passed on too, and still has an effect: adjust_contrast sets every alpha to
            // 255.
            adjust_contrast(image, o.value);
            return {};
          },
          [&](const op::Saturation& o) -> Status {
            // Here the scale is 100, so 30 becomes 0.3 and -30 desaturates by 0.3.
            if (o.value > 0) adjust_hsl(image, HslChange::kSaturate, o.value / 100.0f);
            if (o.value < 0) adjust_hsl(image, HslChange::kDesaturate, -o.value / 100.0f);
            return {};
          },
          [&](const op::Warmth& o) -> Status {
            adjust_warmth(image, o.value);
            return {};
          },
          [&](const op::Sharpness& o) -> Status {
            // The value acts only as a switch: 1 and 100 sharpen equally, and zero or less does
            // nothing.
            if (o.value > 0) sharpen(image);
            return {};
          },
          [&](const op::Blur& o) -> Status {
            gaussian_blur(image, o.radius);
            return {};
          },
          [&](const op::Filter& o) -> Status {
            apply_preset(image, o.preset);
            return {};
          },
          [&](const op::Crop& o) -> Status { return replace_with(image, crop(image, o.x, o.y, o.width, o.height)); },
          [&](const op::Resize& o) -> Status {
            // The size is checked before resampling, so an oversized request ends as an error
            // instead of a huge allocation.
            if (!within_limits(o.width, o.height)) {
              return fail("cannot resize to " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                          ": each side must be 1 to " + std::to_string(kMaxSide) + " pixels and the whole at most " +
                          std::to_string(kMaxPixels) + " pixels");
            }
            image = resize_lanczos3(image, o.width, o.height);
            return {};
          },
          [&](const op::Rotate& o) -> Status { return replace_with(image, rotate(image, o.degrees)); },
          [&](const op::FlipH&) -> Status {
            flip_horizontal(image);
            return {};
          },
          [&](const op::FlipV&) -> Status {
            flip_vertical(image);
            return {};
          },
          [&](const op::Grayscale&) -> Status {
            average_grey(image);
            return {};
          },
          // The "vignette" step has always been the oil-painting effect.
          [&](const op::Vignette&) -> Status {
            oil_paint(image, 4, 55);
            return {};
          },
      },
      step);
}

Result<std::vector<std::uint8_t>> apply_operations(std::span<const std::uint8_t> bytes,
                                                   const std::vector<ImageOp>& ops) {
  auto decoded = decode_image(bytes);
  if (!decoded) return fail("Failed to decode image: " + decoded.error());
  RgbaImage image = std::move(decoded->image);
  for (const ImageOp& op : ops) {
    if (auto status = apply_operation(image, op); !status) return std::unexpected(status.error());
  }
  return encode_png(image);
}

Result<std::string> apply_operations_base64(std::span<const std::uint8_t> bytes, const std::vector<ImageOp>& ops) {
  auto png = apply_operations(bytes, ops);
  if (!png) return std::unexpected(png.error());
  return "data:image/png;base64," + base64_encode(*png);
}

Result<std::string> apply_image_edits(std::string_view image_base64, const std::vector<ImageOp>& ops) {
  auto bytes = base64_decode(image_base64);
  if (!bytes) return fail("Invalid base64: " + bytes.error());
  auto url = apply_operations_base64(*bytes, ops);
  // Prefixes stack up: an unreadable picture gives "Image edit failed: Failed to decode image: "
  // and then the codec's message, whereas bad Base64 gets only its own prefix.
  if (!url) return fail("Image edit failed: " + url.error());
  return url;
}

}  // namespace lumra::image_ops
