/*
 * Checks the codec on pictures held in memory: PNG must return exact pixels, JPEG close ones, and
 * other layouts must arrive as 8-bit RGBA. A decoded result carries the image and the name of the
 * loader that read it, and a refused one carries a text. Most inputs come from the fixtures; the
 * unusual layouts are written with libvips directly, which has to be started by a first decode.
 */
#include "image_ops/codec.h"

#include <gtest/gtest.h>

#include <string>

#include <vips/vips8>

#include "image_ops/tests/fixtures.h"

namespace lumra::image_ops {
namespace {

using namespace testing;

// Copies by the string's own length, so zero bytes inside the data survive.
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Codec, PngRoundTripIsExact) {
  RgbaImage img = pattern(7, 5);
  // The first pixel is invisible but still has a colour. Premultiplying anywhere on the way would
  // wipe that colour out, and the exact comparison would fail.
  img.at(3, 2)[3] = 0;
  img.at(4, 2)[3] = 128;
  auto decoded = decode_image(png_of(img));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->image.width, 7u);
  EXPECT_EQ(decoded->image.height, 5u);
  EXPECT_EQ(decoded->image.pixels, img.pixels);
}

TEST(Codec, PngCompressionLevelsChangeTheSizeNotThePixels) {
  const RgbaImage img = pattern(64, 48);
  // The start values make the final comparison fail if level 0 or level 9 is never recorded.
  std::size_t stored = 0, packed = SIZE_MAX;
  for (int level : {0, 1, 6, 9}) {
    auto png = encode_png(img, level);
    ASSERT_TRUE(png) << png.error();
    auto decoded = decode_image(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->image.pixels, img.pixels) << level;
    if (level == 0) stored = png->size();
    if (level == 9) packed = png->size();
  }
  EXPECT_LT(packed, stored);
}

TEST(Codec, JpegComesBackOpaqueAndClose) {
  auto jpeg = encode_jpeg_rgb(solid(16, 16, {200, 100, 50, 255}), 75);
  ASSERT_TRUE(jpeg);
  // FF D8 is the marker that opens every JPEG stream.
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  auto decoded = decode_image(*jpeg);
  ASSERT_TRUE(decoded) << decoded.error();
  // JPEG is lossy, so the colours get a tolerance of 3. It has no alpha channel, so alpha must be
  // filled in as 255.
  const Pixel p = pixel(decoded->image, 8, 8);
  EXPECT_NEAR(p[0], 200, 3);
  EXPECT_NEAR(p[1], 100, 3);
  EXPECT_NEAR(p[2], 50, 3);
  EXPECT_EQ(p[3], 255);
}

// Grey, grey with alpha and 16-bit pictures all arrive as 8-bit RGBA.
TEST(Codec, OtherLayoutsBecomeRgba8) {
  using vips::VImage;
  decode_image(png_of(solid(1, 1, {0, 0, 0, 255})));  // starts the library
  struct Case {
    const char* name;
    VImage image;
    Pixel expected;
  };
  // Adding a constant in libvips yields a float image, which is why each case casts back to an
  // integer format before it is written.
  const VImage grey = VImage::black(3, 2) + 200;
  // The 16-bit values are chosen to have a clear 8-bit result: 32896 is 128 x 257, so dividing by
  // 257 or dropping the low byte both give 128, and 65535 gives 255 either way.
  const std::vector<Case> cases = {
      {"grey", grey.cast(VIPS_FORMAT_UCHAR), {200, 200, 200, 255}},
      {"grey alpha", grey.bandjoin(100).cast(VIPS_FORMAT_UCHAR), {200, 200, 200, 100}},
      {"16-bit rgb",
       (VImage::black(3, 2, VImage::option()->set("bands", 3)) + std::vector<double>{65535, 32896, 0})
           .cast(VIPS_FORMAT_USHORT)
           .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16)),
       {255, 128, 0, 255}},
  };
  for (const Case& c : cases) {
    void* data = nullptr;
    std::size_t size = 0;
    // libvips allocates this buffer and the caller owns it, so the bytes are copied into a vector
    // before g_free.
    c.image.write_to_buffer(".png", &data, &size);
    const std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    g_free(data);
    auto decoded = decode_image(png);
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded->image.width, 3u) << c.name;
    EXPECT_EQ(pixel(decoded->image, 2, 1), c.expected) << c.name;
  }
}

// The length 43 is passed explicitly because the data contains zero bytes, and a plain C string
// would end at the first one.
TEST(Codec, GifDecodes) {
  // A 1x1 GIF89a holding one white pixel.
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x00\x00\x00\x00\x00,"
      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      43);
  auto decoded = decode_image(bytes_of(gif));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->image.width, 1u);
  EXPECT_NE(decoded->loader.find("gif"), std::string::npos) << decoded->loader;
}

TEST(Codec, ImageBombIsRefusedFromItsHeader) {
  // The cases separate the two limits: 20000 x 6000 is 120 million pixels with both sides allowed,
  // while 40000 x 1 has few pixels but a side above 32768. The first case breaks both.
  for (auto [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{50000, 50000}, {20000, 6000}, {40000, 1}}) {
    auto decoded = decode_image(png_claiming(w, h));
    ASSERT_FALSE(decoded) << w << "x" << h;
    EXPECT_NE(decoded.error().find("exceeds the limit"), std::string::npos) << decoded.error();
  }
}

TEST(Codec, UntrustedAndDocumentLoadersAreOff) {
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>"},
      {"pdf", "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF"},
      // 1x1 24-bit BMP: libvips reads it only through ImageMagick.
      {"bmp", std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0"
                          "\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\xff\x00\x00\x00", 58)},
      {"ppm", "P6\n1 1\n255\n\xff\0\0"},
      {"hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x80\x80\x80\x81"},
  };
  for (const auto& [name, data] : refused) {
    auto decoded = decode_image(bytes_of(data));
    // The loader name is read only when decoding succeeded, since a failed result holds no image.
    // EXPECT lets the loop report every format in one run.
    EXPECT_FALSE(decoded) << name << " decoded with " << (decoded ? decoded->loader : "");
  }
}

TEST(Codec, BrokenInputFailsWithAText) {
  std::vector<std::uint8_t> png = png_of(pattern(64, 64));
  // Half a PNG still has its signature and header, so this refusal must come from reading the
  // pixel data, unlike the empty input and the plain text.
  png.resize(png.size() / 2);
  for (const auto& data : {std::vector<std::uint8_t>{}, bytes_of("not an image at all"), png}) {
    auto decoded = decode_image(data);
    ASSERT_FALSE(decoded);
    EXPECT_FALSE(decoded.error().empty());
  }
}

}  // namespace
}  // namespace lumra::image_ops
