/*
 * Forwards picture decoding and encoding to function pointers in a separately opened module. Each
 * call first asks codec() for the module and returns its opening error if there is none.
 */
#include "image_ops/codec.h"

#include "image_ops/codec_module.h"
#include "platform/embedded_module.h"

namespace lumra::image_ops {
namespace {

const Result<const CodecModule*>& codec() {
  // Initialised once, even with concurrent first calls. A failed opening is kept as well, so later
  // calls repeat that error without retrying.
  static const Result<const CodecModule*> module =
      platform::open_embedded_api<CodecModule>("lumra-images", codec_module_image(), kCodecModuleEntry);
  return module;
}

}  // namespace

Result<DecodedImage> decode_image(std::span<const std::uint8_t> bytes) {
  const auto& module = codec();
  if (!module) return fail(module.error());
  return (*module)->decode_image(bytes);
}

Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image, int compression) {
  const auto& module = codec();
  if (!module) return fail(module.error());
  return (*module)->encode_png(image, compression);
}

Result<std::vector<std::uint8_t>> encode_jpeg_rgb(const RgbaImage& image, int quality) {
  const auto& module = codec();
  if (!module) return fail(module.error());
  return (*module)->encode_jpeg_rgb(image, quality);
}

}  // namespace lumra::image_ops
