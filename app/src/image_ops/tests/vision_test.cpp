/*
 * Draws pictures in memory, sends them as Base64 PNG through downscale_image_for_vision and judges
 * the answer. Pictures that must shrink are decoded again from the returned JPEG, so the checks
 * see the real size and colours. Inputs that must be left alone are compared with the answer as
 * text, byte for byte.
 */
#include "image_ops/vision.h"

#include <gtest/gtest.h>

#include "image_ops/base64.h"
#include "image_ops/codec.h"
#include "image_ops/tests/fixtures.h"

namespace lumra::image_ops {
namespace {

using namespace testing;

// A JPEG begins with the bytes FF D8 FF, which Base64 writes as "/9j/", so the first check proves
// the format before the decoder is asked.
RgbaImage decode_jpeg_text(const std::string& text) {
  EXPECT_TRUE(text.starts_with("/9j/")) << text.substr(0, 16);
  auto decoded = decode_image(base64_decode(text).value());
  EXPECT_TRUE(decoded);
  return decoded->image;
}

TEST(DownscaleForVision, LongerSideBecomes768) {
  struct Case { std::uint32_t w, h, out_w, out_h; };
  // The shorter side is rounded down: 700 * 768 / 3000 is 179.2 and gives 179. For 10000x1 it
  // would fall to 0 and is held at 1.
  for (Case c : {Case{1920, 1080, 768, 432}, Case{700, 3000, 179, 768}, Case{10000, 1, 768, 1},
                 Case{1070, 500, 768, 358}, Case{769, 769, 768, 768}}) {
    const std::string out = downscale_image_for_vision(base64_png(solid(c.w, c.h, {90, 120, 150, 255})));
    const RgbaImage img = decode_jpeg_text(out);
    EXPECT_EQ(img.width, c.out_w) << c.w << "x" << c.h;
    EXPECT_EQ(img.height, c.out_h) << c.w << "x" << c.h;
  }
}

TEST(DownscaleForVision, SmallAndUndecodableInputComesBackUnchanged) {
  const std::string small = "data:image/png;base64," + base64_png(solid(768, 768, {1, 2, 3, 255}));
  EXPECT_EQ(downscale_image_for_vision(small), small);
  for (const std::string& text : {std::string("not base64 at all!"), std::string("data:image/png;base64,bm90IGFuIGltYWdl"),
                                  std::string(""), base64_encode(png_claiming(60000, 60000))}) {
    EXPECT_EQ(downscale_image_for_vision(text), text);
  }
  // GIF is not a format of the vision path: unchanged even when large.
  const std::string gif_head = "R0lGODlh";  // "GIF89a"
  const std::string gif = gif_head + "AAgACAAAAAAAOw==";
  EXPECT_EQ(downscale_image_for_vision(gif), gif);
}

TEST(DownscaleForVision, DataUrlHeadAndSpacesAreDropped) {
  const std::string big = base64_png(solid(1000, 800, {200, 10, 10, 255}));
  const std::string out = downscale_image_for_vision("data:image/png;base64,  " + big + "\n");
  const RgbaImage img = decode_jpeg_text(out);
  EXPECT_EQ(img.width, 768u);
  EXPECT_EQ(img.height, 614u);
}

TEST(DownscaleForVision, TransparencyTurnsWhite) {
  RgbaImage src = solid(1600, 800, {0, 0, 0, 0});
  for (std::uint32_t y = 0; y < 800; ++y)
    for (std::uint32_t x = 800; x < 1600; ++x) {
      std::uint8_t* p = src.at(x, y);
      p[0] = 20, p[1] = 40, p[2] = 200, p[3] = 255;
    }
  const RgbaImage img = decode_jpeg_text(downscale_image_for_vision(base64_png(src)));
  ASSERT_EQ(img.width, 768u);
  // The clear half ends at column 384 after scaling, so columns 100 and 600 lie well away from the
  // blended edge. The margins allow for JPEG loss.
  const Pixel clear = pixel(img, 100, 200);
  const Pixel opaque = pixel(img, 600, 200);
  for (int c = 0; c < 3; ++c) EXPECT_GE(clear[c], 250) << c;
  EXPECT_NEAR(opaque[0], 20, 6);
  EXPECT_NEAR(opaque[2], 200, 6);
}

}  // namespace
}  // namespace lumra::image_ops
