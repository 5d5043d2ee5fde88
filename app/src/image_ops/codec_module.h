#pragma once
// The image codec as a module of its own: libvips and the format libraries
// behind it (some seventy system libraries) are loaded by the first picture
// a run decodes or encodes, not at start.
#include <cstddef>
#include <span>

#include "image_ops/codec.h"

namespace lumra::image_ops {

// What the module hands out: the functions of codec.h.
struct CodecModule {
  Result<DecodedImage> (*decode_image)(std::span<const std::uint8_t> bytes);
  Result<std::vector<std::uint8_t>> (*encode_png)(const RgbaImage& image, int compression);
  Result<std::vector<std::uint8_t>> (*encode_jpeg_rgb)(const RgbaImage& image, int quality);
};

// The exported symbol: `const CodecModule* lumra_image_codec_module()`.
inline constexpr const char* kCodecModuleEntry = "lumra_image_codec_module";

// The module's bytes, carried by the executable (lumra_image_codec_image).
std::span<const std::byte> codec_module_image();

}  // namespace lumra::image_ops
