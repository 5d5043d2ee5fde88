// The codec on libvips, built into the image codec module (see
// codec_module.h); codec.cpp opens it on the first picture.
#include "image_ops/codec_module.h"

#include <vips/vips8>

#include <cstring>
#include <mutex>

namespace lumra::image_ops {
namespace {

using vips::VImage;

// Each entry point of the module calls this first. call_once lets one thread do the work while
// others wait, and a failed VIPS_INIT is not tried again, because the lambda still returns
// normally and the flag counts as done.
void start_vips() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("lumra-ai") != 0) return;
    vips_cache_set_max(0);  // nothing is reused between requests
    vips_block_untrusted_set(TRUE);
    // Blocking a class also blocks the classes below it, so this shuts every loader and the loop
    // then reopens the five named ones. In the opposite order the loop would have no effect.
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* allowed : {"VipsForeignLoadPngBuffer", "VipsForeignLoadJpegBuffer",
                                "VipsForeignLoadWebpBuffer", "VipsForeignLoadTiffBuffer",
                                "VipsForeignLoadNsgifBuffer"}) {
      vips_operation_block_set(allowed, FALSE);
    }
  });
}

// The text is copied before the error buffer is cleared. libvips appends to that buffer, so
// without the clearing a later failure would begin with this one's message.
std::string vips_message(const vips::VError& error) {
  std::string text = error.what();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // libvips joins several lines; the first names the cause.
  if (auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
  return text.empty() ? "unknown image library error" : text;
}

// Takes over a buffer that libvips allocated with GLib: the bytes are copied into the vector and
// the original is freed, so the caller must not touch data afterwards.
std::vector<std::uint8_t> take_buffer(void* data, std::size_t size) {
  std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  g_free(data);
  return out;
}

// Brings an image to four 8-bit bands in R, G, B, A order. The band steps build on each other: one
// grey band becomes three and then gains alpha 255, while grey with alpha becomes grey three times
// plus its own alpha, 1 + 1 + 2 = 4 bands.
VImage to_rgba8(VImage img) {
  if (img.interpretation() != VIPS_INTERPRETATION_sRGB || img.format() != VIPS_FORMAT_UCHAR) {
    img = img.colourspace(VIPS_INTERPRETATION_sRGB);
  }
  if (img.format() != VIPS_FORMAT_UCHAR) img = img.cast(VIPS_FORMAT_UCHAR);
  if (img.bands() == 1) img = img.bandjoin(img).bandjoin(img);
  if (img.bands() == 2) img = img.extract_band(0).bandjoin(img.extract_band(0)).bandjoin(img);
  if (img.bands() == 3) img = img.bandjoin(255);
  if (img.bands() > 4) img = img.extract_band(0, VImage::option()->set("n", 4));
  return img;
}

Result<DecodedImage> decode_with_vips(std::span<const std::uint8_t> bytes) {
  start_vips();
  if (bytes.empty()) return fail("empty image data");
  // The loader is chosen from the bytes themselves, not from a declared type. Its class name is
  // also handed back in the result, where downscale_image_for_vision looks for "gif" in it.
  const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  if (loader == nullptr) {
    vips_error_clear();
    return fail("the image format could not be recognised or is not supported");
  }
  try {
    // The image refers to the caller's bytes without copying them, so they must stay alive until
    // the pixels are written out. Sequential access suits the single pass from top to bottom, and
    // fail_on turns a cut-off file into an error.
    VImage img = VImage::new_from_buffer(bytes.data(), bytes.size(), "",
                                         VImage::option()
                                             ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                             ->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
    // Only the header has been read so far; refuse before decoding pixels.
    const auto w = static_cast<std::uint64_t>(img.width());
    const auto h = static_cast<std::uint64_t>(img.height());
    if (!within_limits(w, h)) {
      return fail("image of " + std::to_string(w) + "x" + std::to_string(h) +
                  " pixels exceeds the limit of " + std::to_string(kMaxPixels) + " pixels");
    }
    VImage rgba = to_rgba8(img);
    // One worker: with several, libvips can lose a loader error (a cut-off
    // file) and answer part-decoded pixels as a success.
    rgba.set(VIPS_META_CONCURRENCY, 1);
    std::size_t size = 0;
    // The steps above only set up a pipeline; the pixels are decoded here, so damage in the
    // picture data shows up as a VError at this call.
    void* data = rgba.write_to_memory(&size);
    DecodedImage out;
    out.image.width = static_cast<std::uint32_t>(rgba.width());
    out.image.height = static_cast<std::uint32_t>(rgba.height());
    out.image.pixels = take_buffer(data, size);
    out.loader = loader;
    // Code that walks the pixels relies on exactly four bytes each, so 1000x800 must give 3200000.
    // The first factor is widened to size_t to keep the product out of 32-bit arithmetic.
    if (out.image.pixels.size() != std::size_t{out.image.width} * out.image.height * 4) {
      return fail("the image library returned an unexpected pixel layout");
    }
    return out;
  } catch (const vips::VError& error) {
    return fail(vips_message(error));
  }
}

Result<std::vector<std::uint8_t>> png_with_vips(const RgbaImage& image, int compression) {
  start_vips();
  try {
    // Wraps the caller's pixels without a copy; the const_cast is only needed for the signature,
    // since writing the PNG just reads them.
    VImage img = VImage::new_from_memory(const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(),
                                         static_cast<int>(image.width), static_cast<int>(image.height), 4,
                                         VIPS_FORMAT_UCHAR);
    void* data = nullptr;
    std::size_t size = 0;
    img.write_to_buffer(".png", &data, &size, VImage::option()->set("compression", compression)->set("strip", true));
    return take_buffer(data, size);
  } catch (const vips::VError& error) {
    return fail(vips_message(error));
  }
}

// Keeps the first three bands and drops alpha without blending, so a transparent pixel shows
// whatever colour is stored under it. Callers who want a background must flatten first.
Result<std::vector<std::uint8_t>> jpeg_with_vips(const RgbaImage& image, int quality) {
  start_vips();
  try {
    VImage img = VImage::new_from_memory(const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(),
                                         static_cast<int>(image.width), static_cast<int>(image.height), 4,
                                         VIPS_FORMAT_UCHAR)
                     .extract_band(0, VImage::option()->set("n", 3));
    void* data = nullptr;
    std::size_t size = 0;
    img.write_to_buffer(".jpg", &data, &size,
                        VImage::option()->set("Q", quality)->set("interlace", false)->set("strip", true));
    return take_buffer(data, size);
  } catch (const vips::VError& error) {
    return fail(vips_message(error));
  }
}

}  // namespace
}  // namespace lumra::image_ops

extern "C" __attribute__((visibility("default"))) const lumra::image_ops::CodecModule* lumra_image_codec_module() {
  using namespace lumra::image_ops;
  // The table is static, so the returned pointer stays valid while the module is loaded.
  static const CodecModule module{&decode_with_vips, &png_with_vips, &jpeg_with_vips};
  return &module;
}
