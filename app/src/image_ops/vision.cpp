/*
 * Turns Base64 text into pixels, shrinks them so that the longer side fits the vision model, and
 * returns the result as Base64 JPEG. The steps run in a chain: cut out the payload, decode it,
 * resize, flatten on white, encode. A failed decode or encode, or a picture that needs no
 * shrinking, returns the copy of the input made at the start.
 */
#include "image_ops/vision.h"

#include <algorithm>
#include <string_view>

#include "image_ops/base64.h"
#include "image_ops/codec.h"
#include "image_ops/resample.h"

namespace lumra::image_ops {
namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Base64 has no comma, so the last one ends the data-URL head. The view returned still points into
// the caller's text.
std::string_view payload_of(std::string_view image) {
  if (auto comma = image.rfind(','); comma != std::string_view::npos) image.remove_prefix(comma + 1);
  while (!image.empty() && is_ascii_space(image.front())) image.remove_prefix(1);
  while (!image.empty() && is_ascii_space(image.back())) image.remove_suffix(1);
  return image;
}

// Standard "over" onto opaque white.
void flatten_on_white(RgbaImage& image) {
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    const unsigned a = image.pixels[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Adding 127 rounds to the nearest value: black at alpha 128 gives (0 + 255 * 127 + 127) /
      // 255 = 127.
      image.pixels[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * a + 255u * (255u - a) + 127u) / 255u);
    }
    image.pixels[i + 3] = 255;
  }
}

}  // namespace

std::string downscale_image_for_vision(std::string_view image) {
  const std::string unchanged(image);
  auto bytes = base64_decode(payload_of(image));
  if (!bytes) return unchanged;
  auto decoded = decode_image(*bytes);
  // The vision path has never understood GIF; it goes to the model as sent.
  if (!decoded || decoded->loader.find("Gif") != std::string::npos ||
      decoded->loader.find("gif") != std::string::npos) {
    return unchanged;
  }
  const RgbaImage& src = decoded->image;
  const std::uint32_t longer = std::max(src.width, src.height);
  if (src.width == 0 || src.height == 0 || longer <= kVisionMaxSide) return unchanged;

  // Integer arithmetic keeps the longer side at exactly 768; the floating
  // scale 768 / L times L can land on 767.
  auto scaled = [&](std::uint32_t side) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{side} * kVisionMaxSide / longer));
  };
  RgbaImage small = resize_lanczos3(src, scaled(src.width), scaled(src.height));
  // Must come before encoding, because JPEG has no alpha channel to carry the transparency.
  flatten_on_white(small);
  auto jpeg = encode_jpeg_rgb(small, 75);
  if (!jpeg) return unchanged;
  return base64_encode(*jpeg);
}

}  // namespace lumra::image_ops
