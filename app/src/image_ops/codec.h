#pragma once
// Decoding and encoding through libvips. Only the plain raster loaders are
// enabled (PNG, JPEG, WebP, TIFF, GIF); loaders that libvips marks untrusted
// and the document/vector ones (PDF, SVG, ImageMagick, ...) stay off, since
// image bytes arrive from chats and files the user did not write.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image_ops/rgba_image.h"
#include "common/result.h"

namespace lumra::image_ops {

struct DecodedImage {
  RgbaImage image;
  std::string loader;  // libvips loader name, e.g. "pngload_buffer"
};

// Decodes the bytes (format detected from the content) into 8-bit RGBA.
// The dimensions are checked from the header before any pixel is decoded;
// a picture beyond kMaxPixels/kMaxSide is refused.
Result<DecodedImage> decode_image(std::span<const std::uint8_t> bytes);

// 8-bit RGBA PNG; `compression` is zlib's level (0 to 9).
Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image, int compression = 6);

// Baseline JPEG of the RGB channels (alpha is ignored) at `quality`.
Result<std::vector<std::uint8_t>> encode_jpeg_rgb(const RgbaImage& image, int quality);

}  // namespace lumra::image_ops
